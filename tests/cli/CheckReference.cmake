# Fails when docs/arvale-calc.md is not what `arvale-calc --reference` prints now.
#   cmake -DCALC=<arvale-calc> -DDOC=<docs/arvale-calc.md> -P CheckReference.cmake
execute_process(COMMAND "${CALC}" --reference OUTPUT_VARIABLE now RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "arvale-calc --reference failed (${rc})")
endif()
if(EXISTS "${DOC}")
  file(READ "${DOC}" committed)
else()
  set(committed "")
endif()
if(NOT now STREQUAL committed)
  message(FATAL_ERROR "docs/arvale-calc.md does not match the windows any more. Refresh it and commit it:\n"
                      "  build/app/cli/arvale-calc --reference > docs/arvale-calc.md")
endif()
