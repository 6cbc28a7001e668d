# The setup program: its window in a library of its own, so tests drive it in their process,
# and the program VellartServerConfig beside the server program.
find_package(Qt6 REQUIRED COMPONENTS Widgets)

add_library(vellart_setupwindow STATIC
    ${CMAKE_CURRENT_LIST_DIR}/configwindow.cpp ${CMAKE_CURRENT_LIST_DIR}/configwindow.h
    ${CMAKE_CURRENT_LIST_DIR}/configwindow_server.cpp ${CMAKE_CURRENT_LIST_DIR}/configwindow_actions.cpp
    ${CMAKE_CURRENT_LIST_DIR}/configprogram.cpp ${CMAKE_CURRENT_LIST_DIR}/configprogram.h
    ${CMAKE_CURRENT_LIST_DIR}/configadvanced.cpp ${CMAKE_CURRENT_LIST_DIR}/configadvanced.h
    ${CMAKE_CURRENT_LIST_DIR}/configuninstall.cpp ${CMAKE_CURRENT_LIST_DIR}/configuninstall.h
    ${CMAKE_CURRENT_LIST_DIR}/configfit.cpp ${CMAKE_CURRENT_LIST_DIR}/configfit.h)
target_include_directories(vellart_setupwindow PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(vellart_setupwindow PUBLIC vellart_setup vellart_qrcode Qt6::Widgets)
target_compile_definitions(vellart_setupwindow PRIVATE QT_NO_CAST_FROM_ASCII)

add_executable(VellartServerConfig ${CMAKE_CURRENT_LIST_DIR}/configmain.cpp)
target_link_libraries(VellartServerConfig PRIVATE vellart_setupwindow)
target_compile_definitions(VellartServerConfig PRIVATE QT_NO_CAST_FROM_ASCII)
