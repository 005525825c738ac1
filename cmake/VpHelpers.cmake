# Helpers shared by every component's CMakeLists.txt.

# vp_add_test(NAME name SOURCES a.cpp b.cpp LIBS lib1 lib2 [LABELS l1 l2] [ENV VAR=value ...]
#             [TIMEOUT seconds] [PER_CASE] [SERIAL])
# One GoogleTest executable, run by CTest as one test: its cases one after the
# other in one process, which saves the start-up of a sanitized process (and
# of the language engine) for every case.
# PER_CASE: every test case becomes its own CTest test, in a process of its
# own (programs whose cases need a fresh process: the whole console, or
# process-wide state that a case leaves behind). Cases of one program may run
# side by side: each keeps its files in folders of its own.
# SERIAL (implies PER_CASE): its cases run one at a time, never beside a case
# of another SERIAL program (programs measured for memory and stop time under
# load, and the unattended backup program's runs); other tests still run
# beside them. The in-process console's cases are PER_CASE: the one thing they
# share beyond their folders, the help folder beside the programs, is taken in
# turns through a lock file.
# TIMEOUT: per case (default 120 s); a whole program gets 600 s.
# Each test (program or case) gets a private registry folder and XDG folders
# under the build tree (cmake/test_case.sh).
function(vp_add_test)
  cmake_parse_arguments(T "SERIAL;PER_CASE" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  if(T_SERIAL)
    set(T_PER_CASE TRUE)
  endif()
  if(NOT T_PER_CASE AND T_TIMEOUT LESS 600)
    set(T_TIMEOUT 600)
  endif()
  # by_hand.cpp: the program started by hand runs as CTest runs it. It is
  # compiled once (vp_by_hand_objects); the program's name and settings come
  # in a generated source of two constants.
  vp_by_hand_objects(by_hand ${T_PER_CASE})
  string(JOIN "|" by_hand_env ${T_ENV})
  foreach(var T_NAME by_hand_env)
    string(REPLACE "\\" "\\\\" ${var}_c "${${var}}")
    string(REPLACE "\"" "\\\"" ${var}_c "${${var}_c}")
  endforeach()
  set(by_hand_source ${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_by_hand.cpp)
  file(CONFIGURE OUTPUT ${by_hand_source} CONTENT
    "// The test program's name and settings for a start by hand (tests/support/by_hand.cpp).\n\
extern const char vp_test_name[] = \"${T_NAME_c}\";\nextern const char vp_test_env[] = \"${by_hand_env_c}\";\n")
  add_executable(${T_NAME} ${T_SOURCES} ${by_hand_source})
  # The test framework's assertions are statements made of an if and its
  # else: under an unbraced if the system's compiler warns of a dangling else
  # that cannot be one. A test's class derives from its file's fixture in an
  # anonymous namespace; in the one-source (unity) build the system's
  # compiler takes the file for a header and warns of that too.
  target_compile_options(${T_NAME} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-dangling-else -Wno-subobject-linkage>)
  target_link_libraries(${T_NAME} PRIVATE ${by_hand} ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  set_source_files_properties(${by_hand_source} TARGET_DIRECTORY ${T_NAME}
    PROPERTIES SKIP_PRECOMPILE_HEADERS ON SKIP_UNITY_BUILD_INCLUSION ON)
  # At the end of the folder: sources added to the program after this call
  # (target_sources) are in its unity build too.
  cmake_language(EVAL CODE "cmake_language(DEFER CALL vp_unity_test_build [[${T_NAME}]])")
  if(CMAKE_CURRENT_SOURCE_DIR MATCHES "/tests/console(/|$)")
    vp_precompile_test_headers(${T_NAME} QT)
  else()
    vp_precompile_test_headers(${T_NAME})
  endif()
  set(home ${CMAKE_BINARY_DIR}/testhome/${T_NAME})
  set(env
    "VP_LANG_DIR=${CMAKE_BINARY_DIR}/lang"
    "VP_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
    "QT_QPA_PLATFORM=offscreen"
    "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/support/lsan.supp"
    "VP_TEST_TIMEOUT=${T_TIMEOUT}"
    ${T_ENV})
  # The environment goes through the test launcher, which sets the NAME=value
  # words before the program: a list value cannot pass through
  # gtest_discover_tests' PROPERTIES intact.
  set_target_properties(${T_NAME} PROPERTIES CROSSCOMPILING_EMULATOR
    "${CMAKE_SOURCE_DIR}/cmake/test_case.sh;${home};${env}")
  # The whole console's cases (the programs of tests/console/program and
  # every program that runs the console in-process) carry a label of their
  # own: CI runs them on the optimised build too (vp_whole_console_tests
  # builds them).
  if(CMAKE_CURRENT_SOURCE_DIR MATCHES "/tests/console/program$" OR "inprocess_console" IN_LIST T_LIBS)
    list(APPEND T_LABELS whole_console)
    set_property(GLOBAL APPEND PROPERTY vp_whole_console_targets ${T_NAME})
  endif()
  set(props TIMEOUT ${T_TIMEOUT})
  if(T_LABELS)
    list(APPEND props LABELS "${T_LABELS}")
  endif()
  if(T_SERIAL)
    # One chain of cases, and some of them long: started first, so that a
    # run without CTest's timing record from an earlier run (a clean clone)
    # does not end on that chain alone.
    list(APPEND props RESOURCE_LOCK vp_serial COST 1000)
  elseif(NOT T_PER_CASE)
    # A whole program runs its cases one after the other, some for many
    # seconds: it starts before the single cases too, which are short and
    # fill the end of the run. Started in the order they are defined, the
    # last programs ran alone at the end of a clean clone's run while the
    # processors idled.
    list(APPEND props COST 100)
  endif()
  if(T_PER_CASE)
    gtest_discover_tests(${T_NAME}
      DISCOVERY_TIMEOUT 60
      DISCOVERY_MODE PRE_TEST
      PROPERTIES ${props})
  else()
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    set_tests_properties(${T_NAME} PROPERTIES ${props})
  endif()
endfunction()

# Sets out_var to the object library of tests/support/by_hand.cpp, made on
# first use: one for programs run as a whole, one for those run case by case.
function(vp_by_hand_objects out_var per_case)
  if(per_case)
    set(lib vp_by_hand_per_case)
  else()
    set(lib vp_by_hand)
  endif()
  if(NOT TARGET ${lib})
    add_library(${lib} OBJECT ${PROJECT_SOURCE_DIR}/tests/support/by_hand.cpp)
    target_compile_definitions(${lib} PRIVATE VP_TEST_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
      VP_TEST_BINARY_DIR="${CMAKE_BINARY_DIR}")
    if(per_case)
      target_compile_definitions(${lib} PRIVATE VP_TEST_PER_CASE)
    endif()
  endif()
  set(${out_var} ${lib} PARENT_SCOPE)
endfunction()

# Under the sanitizers, the tests' own code (the sources under tests/, the
# ones generated for them, the test libraries and fuzz harnesses) is built
# with the address sanitizer but without the undefined-behaviour checks: those
# doubled its objects (the checks of every assertion macro's expansion) and
# made a third of its compile time, and undefined behaviour is looked for in
# the system's code, which keeps both sanitizers. So does a source of the
# system that a test target compiles itself. Without VP_TEST_DEBUG_INFO the
# tests' own code carries no debug information either.
function(vp_test_code_without_ubsan)
  foreach(t IN LISTS ARGN)
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    target_compile_options(${t} PRIVATE -fno-sanitize=undefined)
    # The code under test that a test program compiles itself keeps its
    # checks and its line tables.
    set(own_options -fsanitize=undefined)
    if(NOT VP_TEST_DEBUG_INFO)
      target_compile_options(${t} PRIVATE -g0)
      list(APPEND own_options -gline-tables-only)
    endif()
    vp_cpp_sources(${t} sources)
    foreach(src IN LISTS sources)
      cmake_path(IS_PREFIX CMAKE_SOURCE_DIR "${src}" NORMALIZE in_tree)
      cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${src}" NORMALIZE generated)
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${src})
      if(in_tree AND NOT generated AND NOT rel MATCHES "^(tests|cmake)/")
        set_source_files_properties(${src} TARGET_DIRECTORY ${t} PROPERTIES
          COMPILE_OPTIONS "${own_options}" SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endforeach()
endfunction()

# A test program with several sources is built as a unity build, as the
# libraries are (vp_unity_build): the test headers, and the templates they
# instantiate, are compiled once per batch instead of once per file. A source
# listed in VP_UNITY_TEST_SKIP (paths from the top) is compiled alone: its
# file-local names clash with another source's of its program.
function(vp_unity_test_build target)
  if(NOT VP_UNITY)
    return()
  endif()
  vp_cpp_sources(${target} sources)
  list(LENGTH sources count)
  if(count LESS 3)
    return()
  endif()
  get_target_property(dir ${target} SOURCE_DIR)
  foreach(src IN LISTS sources)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${src})
    if(rel IN_LIST VP_UNITY_TEST_SKIP)
      set_source_files_properties(${src} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
  vp_unity_sources_later(${target} ${VP_UNITY_TEST_BATCH})
endfunction()

# The unity builds' translation units are written by the project itself
# rather than by CMake's UNITY_BUILD, whose files include every source by its
# absolute path: a clone in another folder would then miss the compiler
# cache for each of them. Ours include the sources by their path relative to
# the unit's own file in the build folder, which is the same in every clone
# (build folders lie inside the clone), so a second clone's build comes from
# the cache. The units are written at the end of the configuration, once
# every source's properties are set: a source with properties of its own
# (compile options or definitions, include folders, no precompiled headers,
# SKIP_UNITY_BUILD_INCLUSION), a generated one, or one that another target of
# its folder compiles too, is compiled alone.
function(vp_unity_sources_later target batch)
  set_property(GLOBAL APPEND PROPERTY VP_UNITY_TARGETS "${target}=${batch}")
  get_property(deferred GLOBAL PROPERTY VP_UNITY_DEFERRED)
  if(NOT deferred)
    set_property(GLOBAL PROPERTY VP_UNITY_DEFERRED TRUE)
    cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL vp_write_unity_sources)
  endif()
endfunction()

# True when another target of src's folder lists src too.
function(vp_source_shared target src out_var)
  get_target_property(dir ${target} SOURCE_DIR)
  get_property(others DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  set(shared FALSE)
  foreach(other IN LISTS others)
    if(other STREQUAL target)
      continue()
    endif()
    vp_cpp_sources(${other} theirs)
    if(src IN_LIST theirs)
      set(shared TRUE)
      break()
    endif()
  endforeach()
  set(${out_var} ${shared} PARENT_SCOPE)
endfunction()

function(vp_write_unity_sources)
  get_property(entries GLOBAL PROPERTY VP_UNITY_TARGETS)
  foreach(entry IN LISTS entries)
    string(REPLACE "=" ";" parts "${entry}")
    list(GET parts 0 target)
    list(GET parts 1 batch)
    get_target_property(bindir ${target} BINARY_DIR)
    set(unitdir ${bindir}/${target}_unity)
    vp_cpp_sources(${target} sources)
    set(batched)
    foreach(src IN LISTS sources)
      cmake_path(IS_PREFIX CMAKE_SOURCE_DIR "${src}" NORMALIZE in_tree)
      cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${src}" NORMALIZE in_build)
      if(NOT in_tree OR in_build)
        continue()
      endif()
      set(alone FALSE)
      foreach(prop GENERATED HEADER_FILE_ONLY SKIP_UNITY_BUILD_INCLUSION SKIP_PRECOMPILE_HEADERS COMPILE_OPTIONS
                   COMPILE_DEFINITIONS COMPILE_FLAGS INCLUDE_DIRECTORIES)
        get_source_file_property(value ${src} TARGET_DIRECTORY ${target} ${prop})
        if(value AND NOT value STREQUAL "NOTFOUND")
          set(alone TRUE)
          break()
        endif()
      endforeach()
      if(NOT alone)
        vp_source_shared(${target} ${src} alone)
      endif()
      if(NOT alone)
        list(APPEND batched ${src})
      endif()
    endforeach()
    list(LENGTH batched count)
    if(count LESS 2)
      continue()
    endif()
    set(index 0)
    set(units)
    while(batched)
      set(group)
      set(content "/* One translation unit of the target's sources (vp_write_unity_sources). */\n")
      foreach(i RANGE 1 ${batch})
        if(NOT batched)
          break()
        endif()
        list(POP_FRONT batched src)
        list(APPEND group ${src})
        file(RELATIVE_PATH rel ${unitdir} ${src})
        string(APPEND content "#include \"${rel}\"\n")
      endforeach()
      set(unit ${unitdir}/unity_${index}.cxx)
      file(CONFIGURE OUTPUT ${unit} CONTENT "${content}" @ONLY)
      set_source_files_properties(${group} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
      list(APPEND units ${unit})
      math(EXPR index "${index} + 1")
    endwhile()
    target_sources(${target} PRIVATE ${units})
  endforeach()
endfunction()

# The headers every console library and console test precompiles: QtCore's
# and the widget set's common ones.
set(VP_QT_CORE_PCH_HEADERS <QObject> <QString> <QStringList> <QVariant> <string> <vector> <memory> <map>)
set(VP_QT_PCH_HEADERS <QWidget> <QDialog> <QLabel> <QPushButton> <QVBoxLayout> <QHBoxLayout>
  <QApplication> <QPainter> <QTimer> <QMenu> <QAction>)
set(VP_TEST_PCH_HEADERS <gtest/gtest.h> <gmock/gmock.h> <string> <vector> <memory>)

# Sets out_var to the absolute paths of target's C++ sources (.cpp).
function(vp_cpp_sources target out_var)
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  set(result)
  foreach(src IN LISTS sources)
    if(NOT src MATCHES "\\.cpp$")
      continue()
    endif()
    if(NOT IS_ABSOLUTE ${src})
      set(src ${dir}/${src})
    endif()
    cmake_path(NORMAL_PATH src)
    list(APPEND result ${src})
  endforeach()
  set(${out_var} ${result} PARENT_SCOPE)
endfunction()


# Precompiled GoogleTest headers for a test target with more than one source
# file; one source gains nothing from it. Test programs reuse one precompiled
# header instead of building and storing a copy each (the compile options are
# the same everywhere; clang accepts the targets' own definitions beside it):
# vp_test_pch's, or for the console's tests (QT) vp_test_qt_pch's, which
# holds the Qt headers too.
function(vp_precompile_test_headers target)
  cmake_parse_arguments(P "QT" "" "" ${ARGN})
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  list(LENGTH sources count)
  if(count LESS 2 OR NOT VP_PCH)
    return()
  endif()
  set(donor vp_test_pch)
  if(P_QT AND TARGET Qt6::Widgets)
    vp_links(${target} Qt6::Widgets widgets)
    if(widgets)
      set(donor vp_test_qt_pch)
    endif()
  endif()
  if(NOT TARGET ${donor})
    add_executable(${donor} ${CMAKE_SOURCE_DIR}/cmake/test_pch.cpp)
    target_link_libraries(${donor} PRIVATE GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
    if(donor STREQUAL "vp_test_qt_pch")
      target_link_libraries(${donor} PRIVATE Qt6::Widgets)
      target_precompile_headers(${donor} PRIVATE ${VP_TEST_PCH_HEADERS} ${VP_QT_CORE_PCH_HEADERS} ${VP_QT_PCH_HEADERS})
    else()
      target_precompile_headers(${donor} PRIVATE ${VP_TEST_PCH_HEADERS})
    endif()
    target_compile_options(${donor} PRIVATE -fPIC)
  endif()
  # Qt's targets ask for -fPIC; a header is only reused with the same code model.
  target_compile_options(${target} PRIVATE -fPIC)
  target_precompile_headers(${target} REUSE_FROM ${donor})
endfunction()

# Sets out_var to the targets the given ones link, directly or through the
# project's own libraries, the given ones included: every target met, an
# imported or aliased one too (its own links are not followed, an alias's
# target is).
function(vp_linked_targets out_var)
  set(seen)
  set(pending ${ARGN})
  while(pending)
    list(POP_FRONT pending t)
    if(t MATCHES "^\\$<LINK_ONLY:(.*)>$")
      set(t ${CMAKE_MATCH_1})
    endif()
    if(t IN_LIST seen OR NOT TARGET ${t})
      continue()
    endif()
    list(APPEND seen ${t})
    get_target_property(aliased ${t} ALIASED_TARGET)
    if(aliased)
      list(APPEND pending ${aliased})
      continue()
    endif()
    get_target_property(imported ${t} IMPORTED)
    if(imported)
      continue()
    endif()
    get_target_property(type ${t} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${t} LINK_LIBRARIES)
      if(direct)
        list(APPEND pending ${direct})
      endif()
    endif()
    get_target_property(iface ${t} INTERFACE_LINK_LIBRARIES)
    if(iface)
      list(APPEND pending ${iface})
    endif()
  endwhile()
  set(${out_var} ${seen} PARENT_SCOPE)
endfunction()

# Sets out_var to TRUE when target links lib (a Qt module), directly or
# through the project's own libraries.
function(vp_links target lib out_var)
  vp_linked_targets(linked ${target})
  if(lib IN_LIST linked)
    set(${out_var} TRUE PARENT_SCOPE)
  else()
    set(${out_var} FALSE PARENT_SCOPE)
  endif()
endfunction()

# Sets out_var to the targets defined in the given source folders (relative
# to the top) and their subfolders. A folder without a CMakeLists.txt of its
# own ("outside") stands for the folders below it that the top adds.
function(vp_targets_in_folders out_var)
  set(targets)
  set(pending)
  get_property(top DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY SUBDIRECTORIES)
  foreach(dir IN LISTS ARGN)
    if(EXISTS ${CMAKE_SOURCE_DIR}/${dir}/CMakeLists.txt)
      list(APPEND pending ${CMAKE_SOURCE_DIR}/${dir})
    else()
      foreach(sub IN LISTS top)
        if(sub MATCHES "^${CMAKE_SOURCE_DIR}/${dir}/")
          list(APPEND pending ${sub})
        endif()
      endforeach()
    endif()
  endforeach()
  while(pending)
    list(POP_FRONT pending dir)
    get_property(here DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND targets ${here})
    list(APPEND pending ${subs})
  endwhile()
  set(${out_var} ${targets} PARENT_SCOPE)
endfunction()

# vp_share_qt_headers(DIRS dir ... EXCLUDE target ...)
# Every library defined in the given folders (and their subfolders) reuses
# the precompiled Qt headers of vp_qt_pch when it links the widget set, or
# QtCore's of vp_qt_core_pch when it links only that.
function(vp_share_qt_headers)
  cmake_parse_arguments(S "" "" "DIRS;EXCLUDE" ${ARGN})
  if(NOT VP_PCH OR NOT TARGET Qt6::Widgets)
    return()
  endif()
  if(NOT TARGET vp_qt_pch)
    add_library(vp_qt_pch STATIC ${CMAKE_SOURCE_DIR}/cmake/qt_pch.cpp)
    target_link_libraries(vp_qt_pch PRIVATE Qt6::Widgets)
    target_precompile_headers(vp_qt_pch PRIVATE ${VP_QT_CORE_PCH_HEADERS} ${VP_QT_PCH_HEADERS})
    add_library(vp_qt_core_pch STATIC ${CMAKE_SOURCE_DIR}/cmake/qt_pch.cpp)
    target_link_libraries(vp_qt_core_pch PRIVATE Qt6::Core)
    target_precompile_headers(vp_qt_core_pch PRIVATE ${VP_QT_CORE_PCH_HEADERS})
  endif()
  vp_targets_in_folders(targets ${S_DIRS})
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY)$" OR t IN_LIST S_EXCLUDE)
      continue()
    endif()
    # One walk over the target's links answers both questions.
    vp_linked_targets(linked ${t})
    set(widgets FALSE)
    set(core FALSE)
    if(Qt6::Widgets IN_LIST linked)
      set(widgets TRUE)
    endif()
    if(Qt6::Core IN_LIST linked)
      set(core TRUE)
    endif()
    if(widgets)
      target_precompile_headers(${t} REUSE_FROM vp_qt_pch)
    elseif(core)
      target_precompile_headers(${t} REUSE_FROM vp_qt_core_pch)
    else()
      continue()
    endif()
  endforeach()
endfunction()

# vp_instrument_for_fuzzing(DIRS dir ... TARGETS target ...)
# Adds the fuzzers' coverage instrumentation to every target defined in the
# given source folders (and their subfolders) and to the named targets.
function(vp_instrument_for_fuzzing)
  cmake_parse_arguments(I "" "" "DIRS;TARGETS" ${ARGN})
  vp_targets_in_folders(targets ${I_DIRS})
  foreach(t IN LISTS I_TARGETS)
    if(TARGET ${t})
      list(APPEND targets ${t})
    endif()
  endforeach()
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      target_compile_options(${t} PRIVATE -fsanitize=fuzzer-no-link)
    endif()
  endforeach()
endfunction()


# vp_unity_build(DIRS dir ... [EXCLUDE target ...] [SKIP file ...])
# Every library defined in the given folders (and their subfolders) is built
# as a unity build: its sources compiled VP_UNITY_BATCH at a time in one
# translation unit, so the headers they share are parsed once per batch
# rather than once per file (a third of the compiler's time). Names in
# anonymous namespaces then meet those of the other sources of the batch.
# Sources listed in SKIP (paths from the top) are compiled alone.
function(vp_unity_build)
  cmake_parse_arguments(U "" "" "DIRS;EXCLUDE;SKIP" ${ARGN})
  if(NOT VP_UNITY)
    return()
  endif()
  vp_targets_in_folders(targets ${U_DIRS})
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$" OR t IN_LIST U_EXCLUDE)
      continue()
    endif()
    vp_cpp_sources(${t} sources)
    get_target_property(dir ${t} SOURCE_DIR)
    foreach(src IN LISTS sources)
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${src})
      if(rel IN_LIST U_SKIP)
        set_source_files_properties(${src} DIRECTORY ${dir} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
    vp_unity_sources_later(${t} ${VP_UNITY_BATCH})
  endforeach()
endfunction()


# vp_add_fuzzer(NAME name SOURCES a.cpp LIBS lib1 [RUNS n])
# A libFuzzer target, built only with VP_FUZZ. CTest runs it for a fixed number of inputs.
function(vp_add_fuzzer)
  cmake_parse_arguments(F "" "NAME;RUNS" "SOURCES;LIBS" ${ARGN})
  if(NOT VP_FUZZ)
    return()
  endif()
  if(NOT F_RUNS)
    set(F_RUNS 200000)
  endif()
  add_executable(${F_NAME} ${F_SOURCES})
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS} Threads::Threads)
  target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer-no-link)
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  set(corpus ${CMAKE_BINARY_DIR}/fuzz-corpus/${F_NAME})
  set(scratch ${CMAKE_BINARY_DIR}/testhome/${F_NAME}/tmp)
  file(MAKE_DIRECTORY ${corpus} ${scratch})
  add_test(NAME ${F_NAME} COMMAND ${F_NAME} -runs=${F_RUNS} -max_len=4096 -seed=1 ${corpus})
  # A fuzzer's crash report is read as it stands: its stacks are symbolized
  # even where the test run turns the symbolizer off.
  # Started early for the same reason as a whole test program (COST).
  set_tests_properties(${F_NAME} PROPERTIES TIMEOUT 300 LABELS fuzz COST 100
    ENVIRONMENT "VP_REGISTRY_DIR=${CMAKE_BINARY_DIR}/testhome/${F_NAME}/registry;XDG_DATA_HOME=${CMAKE_BINARY_DIR}/testhome/${F_NAME}/data;TMPDIR=${scratch}"
    ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=string_append::symbolize=1")
endfunction()

# vp_add_bench(NAME name SOURCES a.cpp LIBS lib1)
function(vp_add_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main Threads::Threads)
endfunction()

# Adds every direct subfolder that has a CMakeLists.txt, in name order.
function(vp_add_child_dirs)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# vp_add_console_area(NAME area [LOGIC a.cpp ...] [WIDGETS qt/b.cpp ...] [LIBS lib ...] [WIDGET_LIBS lib ...])
# One area of the console (console/controls, console/editors/<area>, ...):
#   radurad_<area>     its window-free logic: links radurad_logic (QtCore, no
#                      QtWidgets) and LIBS;
#   radurad_<area>_qt  its widgets: links radurad_<area>, radurad_widgets and
#                      WIDGET_LIBS.
# Either part may be left out. Both join the program through radurad_areas.
# Call it from the area's CMakeLists.txt, which the console adds by itself.
function(vp_add_console_area)
  cmake_parse_arguments(A "" "NAME" "LOGIC;WIDGETS;LIBS;WIDGET_LIBS" ${ARGN})
  if(NOT A_NAME)
    message(FATAL_ERROR "vp_add_console_area: NAME is required")
  endif()
  if(NOT TARGET radurad_logic OR NOT TARGET radurad_areas)
    message(FATAL_ERROR "vp_add_console_area(${A_NAME}): call it from a folder the console adds")
  endif()
  set(logic radurad_${A_NAME})
  set(widgets radurad_${A_NAME}_qt)
  if(A_LOGIC)
    add_library(${logic} STATIC ${A_LOGIC})
    target_link_libraries(${logic} PUBLIC radurad_logic ${A_LIBS})
    set_target_properties(${logic} PROPERTIES AUTOMOC ON)
    target_link_libraries(radurad_areas INTERFACE ${logic})
  endif()
  if(A_WIDGETS)
    add_library(${widgets} STATIC ${A_WIDGETS})
    if(A_LOGIC)
      target_link_libraries(${widgets} PUBLIC ${logic})
    else()
      target_link_libraries(${widgets} PUBLIC ${A_LIBS})
    endif()
    target_link_libraries(${widgets} PUBLIC radurad_widgets ${A_WIDGET_LIBS})
    set_target_properties(${widgets} PROPERTIES AUTOMOC ON)
    target_link_libraries(radurad_areas INTERFACE ${widgets})
  endif()
endfunction()

# vp_add_layer_check(NAME name DIR folder PREFIX prefix FLOORS floor ...)
# A test that fails when a source file under DIR (relative to the source
# tree; PREFIX is how #include writes it) includes a header of a floor above
# its own or of a folder beside it on its floor. FLOORS lists the floors from
# the ground up, each a folder of DIR or several joined by ',' ("program" is
# the files directly in DIR); every folder of DIR must be on one.
function(vp_add_layer_check)
  cmake_parse_arguments(C "" "NAME;DIR;PREFIX" "FLOORS" ${ARGN})
  list(JOIN C_FLOORS ":" floors)
  add_test(NAME ${C_NAME}
    COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR}/${C_DIR} -DPREFIX=${C_PREFIX} -DFLOORS=${floors}
            -P ${CMAKE_SOURCE_DIR}/cmake/check_layers.cmake)
endfunction()

# vp_add_include_check(NAME name DIR folder FORBID folder ...)
# A test that fails when a source file under DIR (relative to the source
# tree) includes a header of one of the FORBID folders: it keeps a lower
# layer from reaching up into one above it.
function(vp_add_include_check)
  cmake_parse_arguments(C "" "NAME;DIR" "FORBID" ${ARGN})
  list(JOIN C_FORBID "," forbid)
  add_test(NAME ${C_NAME}
    COMMAND ${CMAKE_COMMAND} -DDIR=${CMAKE_SOURCE_DIR}/${C_DIR} -DFORBID=${forbid}
            -P ${CMAKE_SOURCE_DIR}/cmake/check_includes.cmake)
endfunction()

# Where an installation (`cmake --install`, the Debian package) puts things,
# below its prefix: the programs in bin/, their private libraries, modules and
# the model consoles in VP_INSTALL_LIBDIR, what they read in
# VP_INSTALL_DATADIR. The programs find both from their own folder
# (platform::installedLibDir/installedDataDir), so the tree can be moved.
set(VP_INSTALL_LIBDIR lib/vpadmin)
set(VP_INSTALL_DATADIR share/vpadmin)
