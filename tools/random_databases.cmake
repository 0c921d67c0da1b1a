# make-random-databases DIR COUNT [SEED]: databases of random content from a fixed seed,
# for tools/compare-outputs.sh. Included by the top-level CMakeLists.txt.
add_executable(make-random-databases ${CMAKE_CURRENT_LIST_DIR}/make_random_databases.cpp)
target_link_libraries(make-random-databases PRIVATE mavrix_pdb_writer)
