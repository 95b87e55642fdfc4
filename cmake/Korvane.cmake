# Helpers shared by every target of the tree.

# Adds each direct child folder of PARENT that has a CMakeLists.txt, in name order.
function(kv_add_subdirectories parent)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/${parent}
       ${CMAKE_CURRENT_SOURCE_DIR}/${parent}/*)
  list(SORT children)
  foreach(child ${children})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${parent}/${child}/CMakeLists.txt)
      add_subdirectory(${parent}/${child})
    endif()
  endforeach()
endfunction()

# The tree's own libraries are linked whole wherever they are linked: many
# of them carry load-time registrations (runtime classes, section entries)
# that nothing references by name, and a static link would drop them. Plain
# names are our targets; imported targets (Foo::Bar) and system libraries
# are linked as usual. A header-only (INTERFACE) target has no archive to
# link whole and is linked plainly; its type is looked at when the build is
# generated, as a folder may name a target that a later folder defines (so a
# plain name must be a target by then). A shared library (the payment
# framework) is linked plainly too.
function(kv_wrap_libs out)
  set(result)
  foreach(lib ${ARGN})
    if(lib MATCHES "^[A-Za-z][A-Za-z0-9_-]*$" AND NOT lib MATCHES "^(dl|m|pthread|rt)$")
      set(type "$<TARGET_PROPERTY:${lib},TYPE>")
      set(plain "$<OR:$<STREQUAL:${type},INTERFACE_LIBRARY>,$<STREQUAL:${type},SHARED_LIBRARY>>")
      list(APPEND result "$<IF:${plain},${lib},$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>>")
    else()
      list(APPEND result "${lib}")
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# The include root of the folder being configured: includes name their library
# from one of the tree's roots ("UIKit/UIView.h", "JQUI/Popup/JQAlertView.h",
# "LocalServer/KVLocalServer.h"), so a reader sees where every name comes
# from. The app's own folder is named from the top ("App/AppDelegate.h").
function(kv_include_root out)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "/.*" "" top "${rel}")
  if(top MATCHES "^(Platform|Library|Module|PaySdk|Tools)$")
    set(${out} ${PROJECT_SOURCE_DIR}/${top} PARENT_SCOPE)
  else()
    set(${out} ${PROJECT_SOURCE_DIR} PARENT_SCOPE)
  endif()
endfunction()

# The precompiled-header tier of a target that links the tree's libraries
# LIBS: "App" when they reach the app's base screens (JQUI), "UI" when they
# reach the platform's UI (UIKit), "" otherwise; OUT_LIB is the library the
# tier's headers belong to (none for ""). A tier's headers name only
# libraries the target links.
function(kv_precompiled_tier out out_lib)
  set(reached ${ARGN})
  foreach(lib ${ARGN})
    kv_closure(${lib} closure)
    list(APPEND reached ${closure})
  endforeach()
  if("JQUI" IN_LIST reached)
    set(${out} App PARENT_SCOPE)
    set(${out_lib} JQUI PARENT_SCOPE)
  elseif("UIKit" IN_LIST reached)
    set(${out} UI PARENT_SCOPE)
    set(${out_lib} UIKit PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
    set(${out_lib} "" PARENT_SCOPE)
  endif()
endfunction()

# Gives library NAME (depending on the tree's libraries DEPS) the libraries'
# precompiled header of its tier (kv_precompiled_tier):
#   KVLibraryPrecompiledApp  cmake/KorvanePrecompiledApp.h
#   KVLibraryPrecompiledUI   cmake/KorvanePrecompiledUI.h
#   KVLibraryPrecompiled     cmake/KorvanePrecompiled.h
# The headers are parsed and their templates instantiated once per build
# instead of once per source batch; each is owned by an object library that
# only builds it.
function(kv_library_precompiled name)
  kv_precompiled_tier(tier lib ${ARGN})
  set(owner KVLibraryPrecompiled${tier})
  if(NOT TARGET ${owner})
    add_library(${owner} OBJECT ${PROJECT_SOURCE_DIR}/cmake/KorvanePrecompiled.cpp)
    target_link_libraries(${owner} PRIVATE nlohmann_json::nlohmann_json ${lib})
    target_precompile_headers(${owner} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/KorvanePrecompiled${tier}.h)
  endif()
  target_precompile_headers(${name} REUSE_FROM ${owner})
endfunction()

# kv_library(NAME SOURCES ... DEPS ... PRIVATE_DEPS ... UNITY_SKIP ... OPTIMIZED ...)
# A static library whose headers are found from its include root. UNITY_SKIP
# names sources compiled alone, outside the batches below, because a file-local
# name of theirs (in an unnamed namespace, or static) is also defined by
# another source of the library. OPTIMIZED names sources whose loops run over
# every pixel of large pictures or of every screen a test draws: compiled -O2
# in every build (alone, without the precompiled header made for -O0), so a
# sanitized debug build spends fractions of a second there, not many.
function(kv_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;PRIVATE_DEPS;UNITY_SKIP;OPTIMIZED" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  kv_library_precompiled(${name} ${A_DEPS} ${A_PRIVATE_DEPS})
  # With sanitizers, most of a source's compile time goes to instantiating and
  # instrumenting the templates (standard library, nlohmann/json) that its
  # neighbours instantiate too; compiled in batches of 8, a library pays for
  # them once a batch, about half the CPU time. __FILE__ and __LINE__ still
  # name the source. A source whose file-local names clash with a
  # neighbour's is kept out of the batches (UNITY_SKIP above).
  if(KV_UNITY_BUILD)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    if(A_UNITY_SKIP)
      set_source_files_properties(${A_UNITY_SKIP} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endif()
  if(A_OPTIMIZED)
    set_source_files_properties(${A_OPTIMIZED} PROPERTIES COMPILE_OPTIONS "-O2" SKIP_PRECOMPILE_HEADERS ON
      SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
  kv_include_root(root)
  target_include_directories(${name} PUBLIC ${root})
  kv_wrap_libs(deps ${A_DEPS})
  kv_wrap_libs(private_deps ${A_PRIVATE_DEPS})
  target_link_libraries(${name} PUBLIC ${deps} PRIVATE ${private_deps})
  set_property(TARGET ${name} PROPERTY KV_DEPS ${A_DEPS} ${A_PRIVATE_DEPS})
endfunction()

# The tree's libraries that LIB reaches through its dependencies (not LIB).
function(kv_closure lib out)
  set(seen)
  set(todo ${lib})
  while(todo)
    list(POP_FRONT todo current)
    if(NOT TARGET ${current})
      continue()
    endif()
    get_property(deps TARGET ${current} PROPERTY KV_DEPS)
    foreach(dep ${deps})
      if(NOT dep IN_LIST seen)
        list(APPEND seen ${dep})
        list(APPEND todo ${dep})
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Links TARGET against the tree's libraries LIBS. A library that another one
# of LIBS already brings in is left to come in that way: the linker would
# otherwise see it twice in two whole-archive groups.
function(kv_link target)
  # The closure of each library, walked once and used by both passes below.
  foreach(lib ${ARGN})
    string(MAKE_C_IDENTIFIER "${lib}" key)
    kv_closure(${lib} closure_${key})
  endforeach()
  # The payment framework is a shared library built against the platform's
  # headers only: a program linking it carries the platform itself and
  # exports its symbols, so that the framework binds to the program's copy
  # (also when a library of ARGN links the framework).
  set(with_platform ${ARGN})
  set(reachable ${ARGN})
  foreach(lib ${ARGN})
    string(MAKE_C_IDENTIFIER "${lib}" key)
    list(APPEND reachable ${closure_${key}})
  endforeach()
  list(REMOVE_DUPLICATES reachable)
  foreach(lib ${reachable})
    if(TARGET ${lib})
      get_property(platform TARGET ${lib} PROPERTY KV_PLATFORM_DEPS)
      if(platform)
        set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
        list(APPEND with_platform ${platform})
      endif()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES with_platform)
  foreach(lib ${with_platform})
    string(MAKE_C_IDENTIFIER "${lib}" key)
    if(NOT DEFINED closure_${key})
      kv_closure(${lib} closure_${key})
    endif()
  endforeach()
  set(direct)
  foreach(lib ${with_platform})
    set(reached FALSE)
    foreach(other ${with_platform})
      string(MAKE_C_IDENTIFIER "${other}" key)
      if(NOT other STREQUAL lib AND lib IN_LIST closure_${key})
        set(reached TRUE)
        break()
      endif()
    endforeach()
    if(NOT reached)
      list(APPEND direct ${lib})
    endif()
  endforeach()
  kv_wrap_libs(libs ${direct})
  target_link_libraries(${target} PRIVATE ${libs})
endfunction()

# Program TARGET (which kv_link gave the payment framework) exports only the
# names the framework binds to (cmake/KorvaneDynamicList.cmake) instead of
# all of its own: the loader then resolves the program's symbols against a
# table of a few thousand names rather than every function of the tree. Its
# KV_EXPORT_LIST property names the list (the crash log's library then adds
# no -rdynamic: its stacks name the program's frames by offset).
function(kv_export_for_payment_framework target)
  set(list ${CMAKE_CURRENT_BINARY_DIR}/${target}.exports)
  add_custom_command(OUTPUT ${list}
    COMMAND ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:qvpaySdk> -DNM=${CMAKE_NM} -DOUT=${list}
            -P ${PROJECT_SOURCE_DIR}/cmake/KorvaneDynamicList.cmake
    DEPENDS qvpaySdk ${PROJECT_SOURCE_DIR}/cmake/KorvaneDynamicList.cmake
    COMMENT "Listing what ${target} exports to the payment framework"
    VERBATIM)
  add_custom_target(${target}-exports DEPENDS ${list})
  add_dependencies(${target} ${target}-exports)
  set_target_properties(${target} PROPERTIES ENABLE_EXPORTS OFF LINK_DEPENDS ${list} KV_EXPORT_LIST ${list})
  target_link_options(${target} PRIVATE "LINKER:--dynamic-list=${list}")
endfunction()

# What every test program carries, compiled once and linked into TARGET: the
# resolver guard (tests/support/ResolverGuard.h), whose getaddrinfo and
# gethostbyname are the executable's own and are exported, so that shared
# libraries (libcurl) bind to them too; and the test programs' settings
# (tests/support/TestProgramSettings.cpp).
function(kv_link_test_program_support target)
  if(NOT TARGET KVTestProgramSupport)
    add_library(KVTestProgramSupport OBJECT ${PROJECT_SOURCE_DIR}/tests/support/ResolverGuard.cpp
                ${PROJECT_SOURCE_DIR}/tests/support/TestProgramSettings.cpp)
    target_include_directories(KVTestProgramSupport PUBLIC ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(KVTestProgramSupport PUBLIC GTest::gtest ${CMAKE_DL_LIBS})
  endif()
  target_link_libraries(${target} PRIVATE KVTestProgramSupport)
  target_link_options(${target} PRIVATE
    "LINKER:--export-dynamic-symbol=getaddrinfo"
    "LINKER:--export-dynamic-symbol=gethostbyname"
    "LINKER:--export-dynamic-symbol=gethostbyname_r")
endfunction()

# Gives test program NAME (linking the tree's libraries LIBS) the test
# programs' precompiled header of its tier (kv_precompiled_tier), made once
# per build: tests/support/TestPrecompiledApp.h, TestPrecompiledUI.h or
# TestPrecompiled.h (the standard library, GoogleTest, JSON). Each is owned
# by a tiny program that is never run; the test programs reuse what it
# compiled.
function(kv_test_precompiled name)
  kv_precompiled_tier(tier lib ${ARGN})
  set(owner KVTestPrecompiled${tier})
  if(NOT TARGET ${owner})
    add_executable(${owner} EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/tests/support/PrecompiledOwner.cpp)
    target_link_libraries(${owner} PRIVATE GTest::gtest GTest::gmock nlohmann_json::nlohmann_json ${lib})
    target_include_directories(${owner} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_compile_definitions(${owner} PRIVATE KV_TEST_BUILD_DIR="${PROJECT_BINARY_DIR}")
    target_precompile_headers(${owner} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/TestPrecompiled${tier}.h)
  endif()
  target_precompile_headers(${name} REUSE_FROM ${owner})
endfunction()

# kv_test(NAME SOURCES ... LIBS ... [SUITES_APART suite...] [CASES_APART suite...] [UNITY_SKIP source...]): one GoogleTest
# program, its cases found by CTest, with the test programs' support.
# CTest lists a program's cases when it runs the tests, not after every link
# (a build that is not followed by a test run need not pay for starting the
# program), and runs the program's suites as one test named after the program
# (cmake/KorvaneSuites.cmake): `ctest -R Program` runs them, and the
# program's own --gtest_filter one suite or case.
# LSAN_OPTIONS: leaks of the web engine's libraries are not the tree's
# (tests/support/lsan.supp); everything else is still reported.
# SUITES_APART names suites that need a process of their own (a test
# <program>.<suite>): state made once per process (a shared database, a
# class registered on first use) must not come from an earlier suite.
# CASES_APART names suites whose cases need a process each: state the
# process keeps (the web engine's remembered credentials, a view cycle that
# only an app reset orphans) would carry from one case into the next.
# UNITY_SKIP names sources compiled alone: their file-local names clash with
# another source's of the same program.
function(kv_test name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;SUITES_APART;CASES_APART;UNITY_SKIP" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  # Test sources are compiled in batches too: each one instantiates the same
  # GoogleTest, JSON and UI templates, which a batch generates once.
  if(KV_UNITY_BUILD)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    if(A_UNITY_SKIP)
      set_source_files_properties(${A_UNITY_SKIP} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endif()
  kv_link(${name} ${A_LIBS})
  kv_link_test_program_support(${name})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE KV_TEST_BUILD_DIR="${PROJECT_BINARY_DIR}")
  kv_test_precompiled(${name} ${A_LIBS})
  # A test program is started hundreds of times per run: linked at a fixed
  # address it carries no relative relocations for the loader to apply
  # (millions in a sanitized program that holds every library whole), which
  # was about 40% of each start.
  target_link_options(${name} PRIVATE -no-pie)
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(KV_SUITES_EXE [==[$<TARGET_FILE:${name}>]==])
set(KV_SUITES_PROGRAM [==[${name}]==])
set(KV_SUITES_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(KV_SUITES_FILE [==[${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake]==])
set(KV_SUITES_BUNDLE [==[${PROJECT_BINARY_DIR}/bin/korvane-mall.bundle]==])
set(KV_SUITES_LSAN [==[${PROJECT_SOURCE_DIR}/tests/support/lsan.supp]==])
set(KV_SUITES_OWN [==[${A_SUITES_APART}]==])
set(KV_SUITES_APART [==[${A_CASES_APART}]==])
include([==[${PROJECT_SOURCE_DIR}/cmake/KorvaneSuites.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# kv_bundle_copy(OUT SUBDIR FILE...): copies each FILE, as it is, into the
# app bundle (build/bin/korvane-mall.bundle), in its folder SUBDIR ("" for
# the bundle's top), when the build runs; appends the copies to the list OUT
# for a custom target to depend on.
function(kv_bundle_copy out subdir)
  set(copies ${${out}})
  set(dir ${PROJECT_BINARY_DIR}/bin/korvane-mall.bundle)
  if(subdir)
    set(dir ${dir}/${subdir})
  endif()
  foreach(path ${ARGN})
    get_filename_component(name ${path} NAME)
    add_custom_command(OUTPUT ${dir}/${name}
      COMMAND ${CMAKE_COMMAND} -E copy ${path} ${dir}/${name}
      DEPENDS ${path} VERBATIM)
    list(APPEND copies ${dir}/${name})
  endforeach()
  set(${out} ${copies} PARENT_SCOPE)
endfunction()
