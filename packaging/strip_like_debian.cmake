# Run by CPack on the staged package tree, after its own strip: removes what Debian's dh_strip
# removes from executables besides the symbols (compiler identification and generic notes).
set(_strip "${CPACK_VANTREL_STRIP}")
if(NOT _strip)
  find_program(_strip NAMES strip REQUIRED)
endif()
file(GLOB_RECURSE _programs LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/*")
foreach(_program IN LISTS _programs)
  execute_process(COMMAND ${_strip} --remove-section=.comment --remove-section=.note ${_program}
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
