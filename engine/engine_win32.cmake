# The engine's Win32 layer as a library of its own: the engine links it on
# Windows, and so does the test engine the runner is checked against, so both
# run the same code for the DPI, the embedded view and the first frame.
if(NOT TARGET tivu_engine_win32)
    add_library(tivu_engine_win32 STATIC ${CMAKE_CURRENT_LIST_DIR}/engine_win32.h
        ${CMAKE_CURRENT_LIST_DIR}/engine_win32.cpp)
    target_include_directories(tivu_engine_win32 PUBLIC ${CMAKE_CURRENT_LIST_DIR})
    target_compile_definitions(tivu_engine_win32 PUBLIC UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)
    target_link_libraries(tivu_engine_win32 PUBLIC user32 gdi32)
endif()
