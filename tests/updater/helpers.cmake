# Programs that the updater's tests install, start and stop: a fake product
# in two versions, a fake launcher and updater processes.  Included by
# tests/CMakeLists.txt.
foreach(v 1.0.0.1 1.0.0.2)
  string(REPLACE "." "_" _v ${v})
  add_executable(zib_fake_product_${_v} ${CMAKE_CURRENT_SOURCE_DIR}/updater/fake_product.cpp)
  target_compile_definitions(zib_fake_product_${_v} PRIVATE FAKE_VERSION="${v}")
  set_target_properties(zib_fake_product_${_v} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  zib_version_note(zib_fake_product_${_v} VERSION ${v})
endforeach()
add_executable(zib_fake_launcher ${CMAKE_CURRENT_SOURCE_DIR}/updater/fake_launcher.cpp)
set_target_properties(zib_fake_launcher PROPERTIES OUTPUT_NAME LBAppsLauncher AUTOMOC OFF AUTOUIC OFF AUTORCC OFF
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/fake_launcher)
zib_version_note(zib_fake_launcher VERSION 2.0.0.0)
# Tidewell's window as the program runs it, for tests that start updaters.
add_executable(zib_tidewell_process ${CMAKE_CURRENT_SOURCE_DIR}/updater/tidewell_process.cpp)
target_link_libraries(zib_tidewell_process PRIVATE tidewell_lib)
zib_warnings(zib_tidewell_process)

foreach(t tests_updater)
  if(TARGET ${t})
    add_dependencies(${t} zib_fake_product_1_0_0_1 zib_fake_product_1_0_0_2 zib_fake_launcher zib_tidewell_process)
    target_compile_definitions(${t} PRIVATE
      ZIB_FAKE_PRODUCT_V1="$<TARGET_FILE:zib_fake_product_1_0_0_1>"
      ZIB_FAKE_PRODUCT_V2="$<TARGET_FILE:zib_fake_product_1_0_0_2>"
      ZIB_FAKE_LAUNCHER="$<TARGET_FILE:zib_fake_launcher>"
      ZIB_TIDEWELL_PROCESS="$<TARGET_FILE:zib_tidewell_process>"
      ZIB_UPDSIGN="$<TARGET_FILE:zib_updsign>")
    if(TARGET zib_updsign)
      add_dependencies(${t} zib_updsign)
    endif()
  endif()
endforeach()
