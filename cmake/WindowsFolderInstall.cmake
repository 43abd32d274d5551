# Install steps of the Windows folder (cmake/WindowsFolder.cmake), run before (STEP begin) and
# after (STEP end) the folder's files are installed.
#
# The DLLs whose names have capitals (Qt6Core.dll) are found through links named in lower case,
# which CMake looks for, and are installed with such a link beside them: the end removes those
# links. It then strips the program and the DLLs of their symbols. A file is stripped once: a
# stamp of its time and size after stripping, kept in the build tree, tells a later install that
# it is done; it keeps its time and is rewritten in place. A folder whose entries are the same
# as before the install gets its time back. So an install that changes nothing leaves the folder
# as it was, and what compares times with it (the installer, the ZIP) sees no change.
set(folder "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")

function(folder_entries out dir)
  file(GLOB entries LIST_DIRECTORIES true RELATIVE "${dir}" "${dir}/*")
  list(SORT entries)
  set(${out} "${entries}" PARENT_SCOPE)
endfunction()

if(STEP STREQUAL "begin")
  set(_vakto_folder_dirs "")
  foreach(dir . ${VAKTO_FOLDER_SUBDIRS})
    if(IS_DIRECTORY "${folder}/${dir}")
      string(MAKE_C_IDENTIFIER "${dir}" id)
      folder_entries(_vakto_entries_${id} "${folder}/${dir}")
      file(TIMESTAMP "${folder}/${dir}" _vakto_time_${id} "%s")
      list(APPEND _vakto_folder_dirs "${dir}")
    endif()
  endforeach()
  return()
endif()

file(GLOB_RECURSE links LIST_DIRECTORIES false "${folder}/*")
foreach(link ${links})
  if(IS_SYMLINK "${link}")
    file(REMOVE "${link}")
  endif()
endforeach()

file(GLOB_RECURSE files "${folder}/*.exe" "${folder}/*.dll")
file(MAKE_DIRECTORY "${VAKTO_STRIP_STAMPS}")
foreach(file ${files})
  string(MD5 id "${file}")
  set(stamp "${VAKTO_STRIP_STAMPS}/${id}")
  file(TIMESTAMP "${file}" time "%s")
  file(SIZE "${file}" size)
  if(EXISTS "${stamp}")
    file(READ "${stamp}" stripped)
    if(stripped STREQUAL "${time} ${size}")
      continue()
    endif()
  endif()
  set(stripping "${VAKTO_STRIP_STAMPS}/stripping")
  execute_process(COMMAND "${VAKTO_STRIP}" --strip-unneeded --preserve-dates -o "${stripping}" "${file}"
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "Cannot strip ${file}.")
  endif()
  execute_process(COMMAND cp --preserve=timestamps "${stripping}" "${file}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "Cannot write ${file}.")
  endif()
  file(REMOVE "${stripping}")
  file(SIZE "${file}" size)
  file(WRITE "${stamp}" "${time} ${size}")
endforeach()

foreach(dir ${_vakto_folder_dirs})
  string(MAKE_C_IDENTIFIER "${dir}" id)
  folder_entries(entries "${folder}/${dir}")
  if(entries STREQUAL _vakto_entries_${id})
    execute_process(COMMAND touch -m -d @${_vakto_time_${id}} "${folder}/${dir}")
  endif()
endforeach()
