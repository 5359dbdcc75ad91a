# Records every kind's runs of a few levels from the committed levers, then checks that part of the
# archive as the full check would (names, the race's reader, the replay over each level, the bands).
include(${CMAKE_CURRENT_LIST_DIR}/run_tool.cmake)
file(REMOVE_RECURSE ${DIR})
file(MAKE_DIRECTORY ${DIR})
run_tool("recording levels ${LEVELS}" --out ${DIR}/ais.zip --jobs ${JOBS} --levels ${LEVELS})
# RERECORD: the runs are recorded a second time and compared with the archive's members byte for byte.
set(rerecord)
if(RERECORD)
  set(rerecord --rerecord --jobs ${JOBS})
endif()
run_tool("the check of levels ${LEVELS}" --check ${rerecord} --archive ${DIR}/ais.zip --levels ${LEVELS} --part)
