# Records every kind's runs of a few levels from the committed levers, then checks that part of the
# archive as the full check would (names, the race's reader, the replay over each level, the bands).
file(REMOVE_RECURSE ${DIR})
file(MAKE_DIRECTORY ${DIR})
execute_process(COMMAND ${TOOL} --out ${DIR}/ais.zip --jobs ${JOBS} --levels ${LEVELS} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "recording levels ${LEVELS} failed (${rc})")
endif()
# RERECORD: the runs are recorded a second time and compared with the archive's members byte for byte.
set(rerecord)
if(RERECORD)
  set(rerecord --rerecord --jobs ${JOBS})
endif()
execute_process(COMMAND ${TOOL} --check ${rerecord} --archive ${DIR}/ais.zip --levels ${LEVELS} --part RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the check of levels ${LEVELS} failed (${rc})")
endif()
