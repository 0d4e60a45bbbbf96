# Reproducible double arithmetic on every target: no contraction into fused
# multiply-adds, no fast-math, and SSE2 rather than the x87 stack on 32-bit x86.
foreach(flag -ffast-math -Ofast -march=native)
  foreach(var CMAKE_C_FLAGS CMAKE_CXX_FLAGS)
    if("${${var}}" MATCHES "${flag}")
      message(FATAL_ERROR "${flag} in ${var} breaks the library's bit-for-bit results")
    endif()
  endforeach()
endforeach()

add_compile_options(-ffp-contract=off -fno-fast-math)

if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i[3-6]86|x86)$")
  add_compile_options(-msse2 -mfpmath=sse)
endif()

# Only the entry points are exported.
set(CMAKE_C_VISIBILITY_PRESET hidden)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
