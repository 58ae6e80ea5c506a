# The Jet 4 writer and the office file made with it: test code, shared by
# the tests of the Access import and its benchmark.
add_library(hb_jetwriter STATIC
  ${CMAKE_CURRENT_LIST_DIR}/jetwriter.h ${CMAKE_CURRENT_LIST_DIR}/jetwriter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/officefile.h ${CMAKE_CURRENT_LIST_DIR}/officefile.cpp)
target_link_libraries(hb_jetwriter PUBLIC Qt6::Core PRIVATE hb_data)
target_include_directories(hb_jetwriter PUBLIC ${CMAKE_CURRENT_LIST_DIR})
