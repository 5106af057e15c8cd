# The search's sources, tests and benchmark, included by this folder's
# CMakeLists.txt into the inktext library, the inktext_tests program and the
# searchbench program.
set(INKTEXT_SEARCH_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CInkEditSearchSite.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CNoCaseFilter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CSearchParts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CSearchWorkerThread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CTextSearch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SearchIndex.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SearchPart.cpp
)
set(INKTEXT_SEARCH_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/tests/SearchTestSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/SearchIndexTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/NoCaseFilterTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/TextSearchTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/SearchFenceTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/SearchTextFenceTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/SearchEngineTests.cpp
)
set(INKTEXT_SEARCH_BENCH_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/tests/SearchTestSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bench/SearchBench.cpp
)
