# The window benchmarks run the program's own windows offscreen: every file here adds BENCHMARK()s that set the
# counters "ratio" and "goal" (benchmarks/support/ratio_reporter.h); main.cpp gives them a QApplication.
find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
target_link_libraries(bench_window PRIVATE qn_shell Qt6::Widgets Qt6::Test PkgConfig::SQLITE3)

# The start-up floors are programs of their own. The first loads no more than an empty Qt main window needs.
add_executable(bench_window_empty_window ${CMAKE_CURRENT_LIST_DIR}/empty_window/empty_main_window.cpp)
target_link_libraries(bench_window_empty_window PRIVATE Qt6::Widgets)
# The second is the same empty window linked as the program is: against the program's libraries, of which it
# calls none, so that it loads every shared library that the program loads and runs none of the program's code.
add_executable(bench_window_linked_window ${CMAKE_CURRENT_LIST_DIR}/empty_window/empty_main_window.cpp)
target_link_libraries(bench_window_linked_window PRIVATE qn_shell Qt6::Widgets)
target_link_options(bench_window_linked_window PRIVATE LINKER:--no-as-needed)
# Quorin's start-up that they are set against, linked as the program is.
add_executable(bench_window_first_form ${CMAKE_CURRENT_LIST_DIR}/first_form/first_form_main.cpp)
target_link_libraries(bench_window_first_form PRIVATE qn_shell Qt6::Widgets)
add_dependencies(bench_window bench_window_empty_window bench_window_linked_window bench_window_first_form)
target_compile_definitions(bench_window PRIVATE
    QUORIN_EMPTY_WINDOW_PROGRAM="$<TARGET_FILE:bench_window_empty_window>"
    QUORIN_LINKED_WINDOW_PROGRAM="$<TARGET_FILE:bench_window_linked_window>"
    QUORIN_FIRST_FORM_PROGRAM="$<TARGET_FILE:bench_window_first_form>")
