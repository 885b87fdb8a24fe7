# Optional sanitizer builds of everything native (addons, stand-in libraries,
# unit tests), for scripts/sanitize.js. Such a build goes into a build folder
# of its own and puts its outputs under ADDON_OUTPUT_ROOT, away from the
# ordinary build.
set(SANITIZE "" CACHE STRING
  "Sanitizers to instrument with: address,undefined or thread; empty for none")

if(SANITIZE)
  if(MSVC)
    message(FATAL_ERROR "SANITIZE is supported with GCC and Clang only")
  endif()
  add_compile_options(-fsanitize=${SANITIZE} -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=${SANITIZE})
  if(SANITIZE MATCHES "undefined")
    # Every undefined-behaviour report ends the process, so no test can pass
    # over one.
    add_compile_options(-fno-sanitize-recover=undefined)
  endif()
endif()
