# The setup tool's QR code: the encoder (QtCore only) and the widget that paints it.
find_package(Qt6 REQUIRED COMPONENTS Gui Widgets)

add_library(vellart_qrcode STATIC
    ${CMAKE_CURRENT_LIST_DIR}/qrcode.cpp ${CMAKE_CURRENT_LIST_DIR}/qrcode.h
    ${CMAKE_CURRENT_LIST_DIR}/qrcodewidget.cpp ${CMAKE_CURRENT_LIST_DIR}/qrcodewidget.h)
target_include_directories(vellart_qrcode PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(vellart_qrcode PUBLIC Qt6::Core Qt6::Gui Qt6::Widgets)
target_compile_definitions(vellart_qrcode PRIVATE QT_NO_CAST_FROM_ASCII)
