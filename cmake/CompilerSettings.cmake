# Warnings and sanitizers for every target of the project, through one interface
# target instead of directory-wide flags.
add_library(sundrel_build_flags INTERFACE)
add_library(Sundrel::build_flags ALIAS sundrel_build_flags)

target_compile_options(sundrel_build_flags INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
    -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual -Wformat=2
    $<$<BOOL:${SUNDREL_WARNINGS_AS_ERRORS}>:-Werror>)

# The sanitizer and package builds compile each target's sources a few to a
# file (CMAKE_UNITY_BUILD in their presets), which halves CI's compiling.
# There a source's classes look to GCC as if declared in a header, and it
# would warn of every one holding a type from the source's anonymous
# namespace; the normal build still checks that.
if(CMAKE_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(sundrel_build_flags INTERFACE
        $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
endif()

if(SUNDREL_SANITIZE)
    set(_sanitize_flags -fsanitize=${SUNDREL_SANITIZE} -fno-omit-frame-pointer
        -fno-sanitize-recover=all)
    target_compile_options(sundrel_build_flags INTERFACE ${_sanitize_flags})
    target_link_options(sundrel_build_flags INTERFACE ${_sanitize_flags})
endif()

# A fuzz build counts coverage in every library the fuzzers reach, the engine's
# shared library too, or libFuzzer would only see the harnesses' own edges.
# Only the fuzzers link libFuzzer itself (tests/fuzz).
if(SUNDREL_BUILD_FUZZ)
    target_compile_options(sundrel_build_flags INTERFACE -fsanitize=fuzzer-no-link)
endif()

# C sources get the warnings that make sense for C.
function(sundrel_use_flags target)
    target_link_libraries(${target} PRIVATE sundrel_build_flags)
endfunction()

# The numeric libraries (the engine, the recordings' evaluation, the
# judgement, the run library's alignment and comparison, the synthesiser
# the tests record with) compile at -O1 in the sanitizer builds, whose
# Debug type otherwise leaves them at -O0: the engine's tests ran three
# times as long there (47 s against 15 s under ASan), and -O1 keeps the
# sanitizers' reports readable. The rest stays at -O0, cheaper to compile.
# The ThreadSanitizer build, which runs only the concurrency tests, keeps
# every library at -O0.
function(sundrel_optimise_when_sanitized target)
    if(SUNDREL_SANITIZE MATCHES "address")
        target_compile_options(${target} PRIVATE $<$<CONFIG:Debug>:-O1>)
    endif()
endfunction()
