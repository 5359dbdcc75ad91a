# Records ais.zip for the build. A failed recording warns and leaves the archive as it was (the game then
# plays without rivals, with a warning); it does not fail the game's build. The tool's own run fails.
execute_process(COMMAND ${TOOL} --out ${OUT} --jobs ${JOBS} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(WARNING "The rivals' archive was not recorded (quorvex_rivals exited with ${rc}; its messages above name "
                  "each run that failed), and the archive there is left as it was. The game plays without the rivals "
                  "it lacks, with a warning.")
endif()
file(TOUCH ${STAMP})
