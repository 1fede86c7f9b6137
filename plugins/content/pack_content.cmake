# Packs the built-in content into one zip archive per content kind.
#   cmake -DCONTENT_DIR=<generated content> -DOUT_DIR=<ContentData> -P pack_content.cmake
file(MAKE_DIRECTORY ${OUT_DIR})
foreach(kind BORDER FRAME ICON BALLOON)
  file(GLOB files RELATIVE ${CONTENT_DIR} ${CONTENT_DIR}/${kind}*)
  list(SORT files)
  file(REMOVE ${OUT_DIR}/${kind}.zip)
  if(NOT files)
    message(FATAL_ERROR "no ${kind} content in ${CONTENT_DIR}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${OUT_DIR}/${kind}.zip --format=zip ${files}
                  WORKING_DIRECTORY ${CONTENT_DIR} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot pack ${kind}")
  endif()
endforeach()
