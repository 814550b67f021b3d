# install_compressed(DESTINATION <dir> FILES <file>...): installs each file gzipped, as Debian
# keeps manual pages and changelogs. -n leaves the name and time out of the gzip header, so the
# same file always gives the same bytes.
find_program(GZIP_PROGRAM gzip REQUIRED)

function(install_compressed)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "DESTINATION" "FILES")
  foreach(file ${arg_FILES})
    get_filename_component(name ${file} NAME)
    set(copy ${CMAKE_CURRENT_BINARY_DIR}/${name})
    add_custom_command(
      OUTPUT ${copy}.gz
      COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/${file} ${copy}
      COMMAND ${GZIP_PROGRAM} -9 -n -f ${copy}
      DEPENDS ${file}
      COMMENT "Compressing ${name}"
      VERBATIM)
    add_custom_target(compressed_${name} ALL DEPENDS ${copy}.gz)
    install(FILES ${copy}.gz DESTINATION ${arg_DESTINATION})
  endforeach()
endfunction()
