# cmake -DSRC=folder -DDST=folder -P copyfolder.cmake: copies the folder's
# content, leaving out build files and the sources of the artwork.
file(MAKE_DIRECTORY ${DST})
file(GLOB entries RELATIVE ${SRC} ${SRC}/*)
foreach(e IN LISTS entries)
  if(e STREQUAL "CMakeLists.txt" OR e STREQUAL "copyfolder.cmake")
    continue()
  endif()
  if(IS_DIRECTORY ${SRC}/${e})
    file(COPY ${SRC}/${e} DESTINATION ${DST} PATTERN "src" EXCLUDE)
  else()
    file(COPY ${SRC}/${e} DESTINATION ${DST})
  endif()
endforeach()
