# Records ais.zip for the build. A recording whose runs all land in their bands is the archive. Should some
# miss their band or not finish (a level or the race changed since its levers were searched), the runs are
# recorded again without the band check, leaving out those that do not finish, with a warning: rivals a
# little off their target, or a few races without theirs, beat a game with no rivals at all, since holo and
# mode races do not start without theirs. Neither fails the game's build; the tool's own run fails.
execute_process(COMMAND ${TOOL} --out ${OUT} --jobs ${JOBS} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(WARNING "Some recorded rivals miss their bands (quorvex_rivals exited with ${rc}; its messages above name "
                  "each run): recording the archive again without the band check, leaving out the runs that do not finish. "
                  "Search those runs' levers "
                  "again (docs/rivals.md).")
  execute_process(COMMAND ${TOOL} --out ${OUT} --jobs ${JOBS} --no-bands --partial RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(WARNING "The rivals' archive was not recorded (quorvex_rivals exited with ${rc}; its messages above name "
                    "each run that failed), and the archive there is left as it was. The game plays without the "
                    "rivals it lacks, with a warning.")
  endif()
endif()
file(TOUCH ${STAMP})
