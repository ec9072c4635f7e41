# Runs the engine probe on FIXTURE: the fixture given twice in one process, once with
# QT_HASH_SEED=0 and twice with a random hash seed, must give identical answers; every request
# line gets one reply line; the fixture's two bad lines get errors and the rest none.
# Arguments: PROBE, FIXTURE, WORK_DIR.
file(READ "${FIXTURE}" requests)
set(twice "${WORK_DIR}/determinism_twice.jsonl")
file(WRITE "${twice}" "${requests}${requests}")

function(run_probe input env_args out)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${env_args} "${PROBE}"
    INPUT_FILE "${input}" OUTPUT_VARIABLE reply ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "engine_probe failed (${rc}): ${err}")
  endif()
  set(${out} "${reply}" PARENT_SCOPE)
endfunction()

run_probe("${FIXTURE}" "QT_HASH_SEED=0" once)
run_probe("${twice}" "QT_HASH_SEED=0" seeded)
run_probe("${twice}" "--unset=QT_HASH_SEED" random1)
run_probe("${twice}" "--unset=QT_HASH_SEED" random2)

if(NOT seeded STREQUAL "${once}${once}")
  message(FATAL_ERROR "the second pass over the fixture answered differently from the first")
endif()
if(NOT random1 STREQUAL seeded OR NOT random2 STREQUAL seeded)
  file(WRITE "${WORK_DIR}/determinism_seeded.jsonl" "${seeded}")
  file(WRITE "${WORK_DIR}/determinism_random.jsonl" "${random1}")
  message(FATAL_ERROR "answers differ with the hash seed; see ${WORK_DIR}/determinism_*.jsonl")
endif()

string(REGEX MATCHALL "\n" request_lines "${requests}")
string(REGEX MATCHALL "\n" reply_lines "${once}")
list(LENGTH request_lines request_count)
list(LENGTH reply_lines reply_count)
if(NOT request_count EQUAL reply_count)
  message(FATAL_ERROR "${request_count} requests but ${reply_count} replies")
endif()
string(REGEX MATCHALL "(^|\n)\\{\"error\":" errors "${once}")
list(LENGTH errors error_count)
if(NOT error_count EQUAL 2)
  message(FATAL_ERROR "expected 2 error replies, got ${error_count}:\n${once}")
endif()
string(FIND "${once}" "\"insights\":[\"" has_insights)
string(FIND "${once}" "\"recommended\":[{" has_recommendation)
if(has_insights EQUAL -1 OR has_recommendation EQUAL -1)
  message(FATAL_ERROR "the fixture's answers lack insights or a recommendation:\n${once}")
endif()
message(STATUS "engine probe: ${reply_count} replies, identical across runs and hash seeds")
