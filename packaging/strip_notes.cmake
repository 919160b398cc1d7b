# Run by cpack on the files it is about to package (CPACK_PRE_BUILD_SCRIPTS),
# after its own strip: the programs lose the compiler's notes as well, as a
# Debian package's do.
file(GLOB_RECURSE programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/*")
foreach(program IN LISTS programs)
  execute_process(COMMAND "${CPACK_RINGDECK_STRIP}" --remove-section=.comment
                    --remove-section=.note "${program}"
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "strip failed on ${program}")
  endif()
endforeach()
