# The tests of texts that say UTC (the link's hints, the journal's times, the ADIF times, Now, the
# information dates) run once more under each of two zones far from UTC: a text that took local
# time for UTC then shows the wrong hour or day. Each run is named zone.<name>.<test>. The zone is
# in the environment before the program starts (Qt reads it once); the program fails every test
# when the zone is not in force after all (tests/support/TestMain.cpp, VAKTO_TEST_FAR_ZONE), so a
# run cannot pass for want of a zone. Under Wine, TZ sets Wine's Windows zone.
set(VAKTO_FAR_ZONES
  "Chatham|Pacific/Chatham"     # +12:45, +13:45 in the southern summer
  "Kathmandu|Asia/Kathmandu")   # +05:45
# Test program | its tests of texts that say UTC (a gtest filter).
set(VAKTO_UTC_TESTS
  "test_common|UtcStampTest.*"
  "test_records|PosterTest.*"
  "test_adif|AdifFile.*:AdifRecordLine.*"
  "test_settings|SettingsTest.*:IdentityKeys.*:StartupOptions.*"
  "test_link|LinkHints.*:LinkHintWords.*:LinkRetry.*:KeepAliveClockTest.*"
  "test_station|StationTest.*:StationHints.*:InputWithTimeStamp.*:ContactRecord.*:AdifTail.*"
  "test_intake|ContactDatagram.*:WinTest*"
  # The default ports' test binds fixed ports, which its run under UTC holds at the same time;
  # its texts name no time.
  "test_app|ConnectionHints.*:PageServerDialogTest.*:MainWindowInput.*:InfoDialogTest.*:MainWindowMenu.*:NetworkContacts.*:-NetworkContacts.TheDefaultPortsOfN1mmDXLogAndWinTest")

# Adds the zone runs of every program above that this build has; the arguments are more test
# properties (name value ...) for each run.
function(vakto_add_far_zone_tests)
  foreach(entry ${VAKTO_UTC_TESTS})
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 target)
    list(GET parts 1 filter)
    if(NOT TARGET ${target})
      continue()
    endif()
    foreach(zoneEntry ${VAKTO_FAR_ZONES})
      string(REPLACE "|" ";" zoneParts "${zoneEntry}")
      list(GET zoneParts 0 name)
      list(GET zoneParts 1 zone)
      gtest_discover_tests(${target}
        TEST_PREFIX "zone.${name}."
        TEST_FILTER "${filter}"
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 120
        # One variable a property: a list in ENVIRONMENT would be taken apart into properties.
        PROPERTIES ENVIRONMENT "TZ=${zone}"
                   ENVIRONMENT_MODIFICATION "VAKTO_TEST_FAR_ZONE=set:${zone}"
                   TIMEOUT 300
                   ${ARGN})
    endforeach()
  endforeach()
endfunction()
