# run_tool(WHAT ARGS...): runs the rivals' tool (${TOOL}) with ARGS; a failure stops the test, naming WHAT
# and showing what the tool printed. What it printed is left in `out`.
function(run_tool what)
  execute_process(COMMAND ${TOOL} ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()
