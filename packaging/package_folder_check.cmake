# Read by cpack before it makes the package. CPack finds the files it staged by a glob, which
# takes the [ and ] of a folder's name as a pattern and then finds none of them: from such a
# folder it would make a package that holds nothing, so it is refused with a way out instead.
if(CPACK_PACKAGE_DIRECTORY MATCHES "[][]")
  message(FATAL_ERROR
    "cpack cannot make the package in ${CPACK_PACKAGE_DIRECTORY}, whose path holds [ or ]: "
    "give it a folder without them, for example: cpack -G DEB -B /tmp/vorn-package")
endif()
