# Times a library's build: without MESSAGE it notes the time in the file START; with it, it prints
# MESSAGE and the seconds since then.
#   cmake -DSTART=FILE [-DMESSAGE=TEXT] -P Elapsed.cmake
string(TIMESTAMP now "%s" UTC)
if(NOT DEFINED MESSAGE)
  file(WRITE ${START} ${now})
else()
  file(READ ${START} start)
  math(EXPR seconds "${now} - ${start}")
  message(NOTICE "${MESSAGE} ${seconds} s")
endif()
