# Tests of the Windows build on a real X server (Xvfb), run on the host like
# the console end-to-end test: each starts a desktop session of its own
# (x11-session.sh, with its own Wine prefix copied from one made once per
# build) and takes one slot of CTest's "x11" resource. Screenshots go to
# artifacts/x11/ in the build directory.
add_executable(wintree ${CMAKE_SOURCE_DIR}/mswin/tests/tools/wintree.cpp)
add_executable(probewin WIN32 ${CMAKE_SOURCE_DIR}/mswin/tests/tools/probewin.cpp)
target_link_libraries(probewin PRIVATE gdi32)
add_executable(dragsource WIN32 ${CMAKE_SOURCE_DIR}/mswin/tests/tools/dragsource.cpp)
target_link_libraries(dragsource PRIVATE ole32 shell32 gdi32)
# The other program of the DDE tests (a console program: DDEML needs no window).
add_executable(ddepeer ${CMAKE_SOURCE_DIR}/mswin/tests/tools/ddepeer.cpp)
target_include_directories(ddepeer PRIVATE ${CMAKE_SOURCE_DIR})

include(${CMAKE_SOURCE_DIR}/cmake/fw_library.cmake)
set(FW_X11_SESSION ${CMAKE_SOURCE_DIR}/mswin/tests/x11/x11-session.sh)
set(FW_X11_ARTIFACTS ${CMAKE_BINARY_DIR}/artifacts/x11)
# The Wine prefix every session copies is made first, by a test of its own
# with room for a loaded machine, so that no session's time goes on it.
# A session's waits are bounded by counts, not clocks: each test has
# time for them on a loaded machine too.
set(FW_X11_TEST_PROPERTIES LABELS mswin RESOURCE_GROUPS x11:1 SKIP_RETURN_CODE 77
    FIXTURES_REQUIRED x11prefix TIMEOUT 300
    ENVIRONMENT FW_X11_PREFIX_CACHE=${CMAKE_BINARY_DIR}/x11-prefix)
add_test(NAME X11Session.Prefix COMMAND bash ${FW_X11_SESSION} prepare)
set_tests_properties(X11Session.Prefix PROPERTIES LABELS mswin FIXTURES_SETUP x11prefix TIMEOUT 900
    ENVIRONMENT FW_X11_PREFIX_CACHE=${CMAKE_BINARY_DIR}/x11-prefix)

# A session of the window program with the sample application: the script
# gets the window lister, the program, the run-time files and the artefacts.
function(fw_x11_sample_test name script)
  add_test(NAME X11Session.${name}
           COMMAND bash ${CMAKE_SOURCE_DIR}/mswin/tests/x11/${script}.sh $<TARGET_FILE:wintree>
                   $<TARGET_FILE:formwork> ${FW_SHARE_DIR} ${FW_X11_ARTIFACTS})
  set_tests_properties(X11Session.${name} PROPERTIES ${FW_X11_TEST_PROPERTIES})
endfunction()

add_test(NAME X11Session.HarnessSelfTest
         COMMAND bash ${CMAKE_SOURCE_DIR}/mswin/tests/x11/session_selftest.sh $<TARGET_FILE:wintree>
                 $<TARGET_FILE:probewin> ${FW_X11_ARTIFACTS})
set_tests_properties(X11Session.HarnessSelfTest PROPERTIES ${FW_X11_TEST_PROPERTIES})

# The window program with the sample application: its frame on the screen.
fw_x11_sample_test(SampleFrame sample_frame_test)

# The sample's main screen with its labels.
fw_x11_sample_test(SampleLabels sample_labels_test)

# The sample's status bar and a field's tip; its menu bar from the keyboard
# opens the customers screen.
fw_x11_sample_test(SampleMenu sample_menu_test)

# The start without an ini file in the Windows directory: the one shipped
# beside the program, then none at all; no message box either way.
fw_x11_sample_test(SampleStart sample_start_test)

# Keys without a character in the sample's stock grid and its combo box.
fw_x11_sample_test(SampleGridKeys sample_grid_keys_test)

# F1, Shift+F1 and Shift+F2 as the sample's screens name them: help, field
# help and zoom.
fw_x11_sample_test(SampleHelpKeys sample_help_keys_test)

# The sample's chart screen: the chart library's picture in its window.
fw_x11_sample_test(ChartShot chart_shot_test)

# The sample's invoices in the report viewer: its first size inside the
# frame, Actual size and Fit to window in a window that keeps its size.
fw_x11_sample_test(SampleInvoiceView sample_invoice_view_test)

# The frame's menu bar from the customers and orders screens, opened as MDI
# windows with the settings shipped beside the program.
fw_x11_sample_test(SampleMdiMenus sample_mdi_menus_test)


# A click on a test screen's push button runs its control string.
fw_library(TARGET fw_buttons_x11_library LIBRARY ${CMAKE_BINARY_DIR}/fixtures/buttons_x11.lib
           SCREENS ${CMAKE_SOURCE_DIR}/mswin/tests/screens/mwwidgets.txt
           MODULES ${CMAKE_SOURCE_DIR}/mswin/tests/x11/fixtures/mwpress.txt)
add_test(NAME X11Session.ButtonClick
         COMMAND bash ${CMAKE_SOURCE_DIR}/mswin/tests/x11/button_click_test.sh $<TARGET_FILE:wintree>
                 $<TARGET_FILE:formwork> ${FW_SHARE_DIR} ${CMAKE_BINARY_DIR}/fixtures/buttons_x11.lib
                 ${FW_X11_ARTIFACTS})
set_tests_properties(X11Session.ButtonClick PROPERTIES ${FW_X11_TEST_PROPERTIES})

# A message box of the engine (OK and Cancel of its own) answered with the
# Return key: its default button.
fw_library(TARGET fw_msgbox_x11_library LIBRARY ${CMAKE_BINARY_DIR}/fixtures/msgbox_x11.lib
           SCREENS ${CMAKE_SOURCE_DIR}/mswin/tests/screens/mwwidgets.txt
           MODULES ${CMAKE_SOURCE_DIR}/mswin/tests/x11/fixtures/mwmsgbox.txt)
add_test(NAME X11Session.MessageBox
         COMMAND bash ${CMAKE_SOURCE_DIR}/mswin/tests/x11/message_box_test.sh $<TARGET_FILE:wintree>
                 $<TARGET_FILE:formwork> ${FW_SHARE_DIR} ${CMAKE_BINARY_DIR}/fixtures/msgbox_x11.lib mwmsgbox
                 ${FW_X11_ARTIFACTS})
set_tests_properties(X11Session.MessageBox PROPERTIES ${FW_X11_TEST_PROPERTIES})

# Typing into a single-line and a word-wrapped text field of a test screen.
fw_library(TARGET fw_texts_x11_library LIBRARY ${CMAKE_BINARY_DIR}/fixtures/texts_x11.lib
           SCREENS ${CMAKE_SOURCE_DIR}/mswin/tests/screens/mwtexts.txt)
add_test(NAME X11Session.TextTyping
         COMMAND bash ${CMAKE_SOURCE_DIR}/mswin/tests/x11/text_typing_test.sh $<TARGET_FILE:wintree>
                 $<TARGET_FILE:formwork> ${FW_SHARE_DIR} ${CMAKE_BINARY_DIR}/fixtures/texts_x11.lib
                 ${FW_X11_ARTIFACTS})
set_tests_properties(X11Session.TextTyping PROPERTIES ${FW_X11_TEST_PROPERTIES})

# A word dragged from another program (dragsource.exe) into a text field.
add_test(NAME X11Session.TextDrop
         COMMAND bash ${CMAKE_SOURCE_DIR}/mswin/tests/x11/text_drop_test.sh $<TARGET_FILE:wintree>
                 $<TARGET_FILE:dragsource> $<TARGET_FILE:formwork> ${FW_SHARE_DIR}
                 ${CMAKE_BINARY_DIR}/fixtures/texts_x11.lib ${FW_X11_ARTIFACTS})
set_tests_properties(X11Session.TextDrop PROPERTIES ${FW_X11_TEST_PROPERTIES})

# The sample's Customer field pasted into and copied from through another
# process's clipboard (clippeer.exe), and its name dragged to the City field.
add_test(NAME X11Session.ClipboardSample
         COMMAND bash ${CMAKE_SOURCE_DIR}/mswin/tests/x11/clipboard_sample_test.sh $<TARGET_FILE:wintree>
                 $<TARGET_FILE:clippeer> $<TARGET_FILE:formwork> ${FW_SHARE_DIR} ${FW_X11_ARTIFACTS})
set_tests_properties(X11Session.ClipboardSample PROPERTIES ${FW_X11_TEST_PROPERTIES})

# The text drag of a selection, driven by pointer input the system queues.
add_test(NAME X11Session.TextDrag
         COMMAND bash ${CMAKE_SOURCE_DIR}/mswin/tests/x11/text_drag_test.sh $<TARGET_FILE:test_mswin>)
set_tests_properties(X11Session.TextDrag PROPERTIES ${FW_X11_TEST_PROPERTIES})

# A titled box and a line of a form as they show on the screen.
add_test(NAME X11Session.BoxesShot
         COMMAND bash ${CMAKE_SOURCE_DIR}/mswin/tests/x11/boxes_shot_test.sh $<TARGET_FILE:test_mswin>
                 ${FW_X11_ARTIFACTS})
set_tests_properties(X11Session.BoxesShot PROPERTIES ${FW_X11_TEST_PROPERTIES})

# Two monitors side by side (Xorg with the dummy video driver, one screen on
# two outputs): a form spanning both paints once per monitor.
add_test(NAME X11Session.TwoMonitors
         COMMAND bash ${CMAKE_SOURCE_DIR}/mswin/tests/x11/multi_monitor_test.sh $<TARGET_FILE:test_mswin>)
set_tests_properties(X11Session.TwoMonitors PROPERTIES ${FW_X11_TEST_PROPERTIES})

# The MDI wallpaper, centred and tiled, and an animated intro picture.
add_test(NAME X11Session.PicturesShot
         COMMAND bash ${CMAKE_SOURCE_DIR}/mswin/tests/x11/pictures_shot_test.sh $<TARGET_FILE:test_mswin>
                 ${FW_X11_ARTIFACTS})
set_tests_properties(X11Session.PicturesShot PROPERTIES ${FW_X11_TEST_PROPERTIES} TIMEOUT 400)

# The report viewer opened on a metafile from a screen of the test's own,
# paged and closed.
fw_library(TARGET fw_viewer_x11_library LIBRARY ${CMAKE_BINARY_DIR}/fixtures/viewer_x11.lib
           SCREENS ${CMAKE_SOURCE_DIR}/mswin/tests/x11/fixtures/viewtest.txt
           MODULES ${CMAKE_SOURCE_DIR}/mswin/tests/x11/fixtures/viewcmd.txt)
add_test(NAME X11Session.ViewerPages
         COMMAND bash ${CMAKE_SOURCE_DIR}/mswin/tests/x11/viewer_pages_test.sh $<TARGET_FILE:wintree>
                 $<TARGET_FILE:formwork> $<TARGET_FILE:fwreport> ${FW_SHARE_DIR}
                 ${CMAKE_BINARY_DIR}/fixtures/viewer_x11.lib ${FW_X11_ARTIFACTS})
set_tests_properties(X11Session.ViewerPages PROPERTIES ${FW_X11_TEST_PROPERTIES})

# The viewer prints the sample's invoices on a PostScript printer added to
# the session's prefix, its port a file the host renders with ghostscript.
add_executable(addprinter ${CMAKE_SOURCE_DIR}/mswin/tests/tools/addprinter.cpp)
target_include_directories(addprinter PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(addprinter PRIVATE winspool)
add_test(NAME X11Session.ViewerPrints
         COMMAND bash ${CMAKE_SOURCE_DIR}/mswin/tests/x11/viewer_print_test.sh $<TARGET_FILE:wintree>
                 $<TARGET_FILE:addprinter> $<TARGET_FILE:formwork> $<TARGET_FILE:fwreport> ${FW_SHARE_DIR}
                 ${CMAKE_BINARY_DIR}/fixtures/viewer_x11.lib ${CMAKE_SOURCE_DIR}/demo/orders.sql ${FW_X11_ARTIFACTS})
set_tests_properties(X11Session.ViewerPrints PROPERTIES ${FW_X11_TEST_PROPERTIES} TIMEOUT 400)

# Choosing values by mouse: a slider's thumb dragged and a list item clicked
# change the fields, which a push button copies into static texts.
fw_library(TARGET fw_choose_x11_library LIBRARY ${CMAKE_BINARY_DIR}/fixtures/choose_x11.lib
           SCREENS ${CMAKE_SOURCE_DIR}/mswin/tests/x11/fixtures/mwchoose.txt
           MODULES ${CMAKE_SOURCE_DIR}/mswin/tests/x11/fixtures/mwchoose_copy.txt)
add_test(NAME X11Session.ChooseByMouse
         COMMAND bash ${CMAKE_SOURCE_DIR}/mswin/tests/x11/choose_mouse_test.sh $<TARGET_FILE:wintree>
                 $<TARGET_FILE:formwork> ${FW_SHARE_DIR} ${CMAKE_BINARY_DIR}/fixtures/choose_x11.lib
                 ${FW_X11_ARTIFACTS})
set_tests_properties(X11Session.ChooseByMouse PROPERTIES ${FW_X11_TEST_PROPERTIES})

# Choosing an option menu's item and a combo box's item with the mouse
# changes the engine's fields.
fw_library(TARGET fw_optpick_x11_library LIBRARY ${CMAKE_BINARY_DIR}/fixtures/optpick_x11.lib
           SCREENS ${CMAKE_SOURCE_DIR}/mswin/tests/x11/fixtures/mwoptpick.txt
           MODULES ${CMAKE_SOURCE_DIR}/mswin/tests/x11/fixtures/mwchoice.txt)
add_test(NAME X11Session.OptionMenuChoice
         COMMAND bash ${CMAKE_SOURCE_DIR}/mswin/tests/x11/option_menu_choice_test.sh $<TARGET_FILE:wintree>
                 $<TARGET_FILE:formwork> ${FW_SHARE_DIR} ${CMAKE_BINARY_DIR}/fixtures/optpick_x11.lib
                 ${FW_X11_ARTIFACTS})
set_tests_properties(X11Session.OptionMenuChoice PROPERTIES ${FW_X11_TEST_PROPERTIES})

# Ctrl+Tab brings up the next card of a tab deck, whose field takes the
# typed word.
fw_library(TARGET fw_cards_x11_library LIBRARY ${CMAKE_BINARY_DIR}/fixtures/cards_x11.lib
           SCREENS ${CMAKE_SOURCE_DIR}/mswin/tests/x11/fixtures/mwcards.txt)
add_test(NAME X11Session.TabCards
         COMMAND bash ${CMAKE_SOURCE_DIR}/mswin/tests/x11/tab_cards_test.sh $<TARGET_FILE:wintree>
                 $<TARGET_FILE:formwork> ${FW_SHARE_DIR} ${CMAKE_BINARY_DIR}/fixtures/cards_x11.lib
                 ${FW_X11_ARTIFACTS})
set_tests_properties(X11Session.TabCards PROPERTIES ${FW_X11_TEST_PROPERTIES})

# A grid cell clicked, typed into and left by Tab stores the value, which a
# push button copies into a static text.
fw_library(TARGET fw_grid_x11_library LIBRARY ${CMAKE_BINARY_DIR}/fixtures/grid_x11.lib
           SCREENS ${CMAKE_SOURCE_DIR}/mswin/tests/x11/fixtures/mwgrid.txt
           MODULES ${CMAKE_SOURCE_DIR}/mswin/tests/x11/fixtures/mwgrid_copy.txt)
add_test(NAME X11Session.GridCells
         COMMAND bash ${CMAKE_SOURCE_DIR}/mswin/tests/x11/grid_cells_test.sh $<TARGET_FILE:wintree>
                 $<TARGET_FILE:formwork> ${FW_SHARE_DIR} ${CMAKE_BINARY_DIR}/fixtures/grid_x11.lib
                 ${FW_X11_ARTIFACTS})
set_tests_properties(X11Session.GridCells PROPERTIES ${FW_X11_TEST_PROPERTIES})

# zuvmfc32.dll's toolbar and splitter panes on the screen.
add_test(NAME X11Session.ToolbarShot
         COMMAND bash ${CMAKE_SOURCE_DIR}/platform/zuvmfc32/tests/toolbar_shot_test.sh $<TARGET_FILE:wintree>
                 $<TARGET_FILE:toolbarshow> ${FW_X11_ARTIFACTS})
set_tests_properties(X11Session.ToolbarShot PROPERTIES ${FW_X11_TEST_PROPERTIES})

# The bridges' test control painting in an ActiveX widget of a test screen.
fw_library(TARGET fw_activex_x11_library LIBRARY ${CMAKE_BINARY_DIR}/fixtures/activex_x11.lib
           SCREENS ${CMAKE_SOURCE_DIR}/mswin/tests/screens/mwactivex.txt)
add_test(NAME X11Session.ActiveXShot
         COMMAND bash ${CMAKE_SOURCE_DIR}/mswin/tests/x11/activex_shot_test.sh $<TARGET_FILE:wintree>
                 $<TARGET_FILE:formwork> ${FW_SHARE_DIR} ${CMAKE_BINARY_DIR}/fixtures/activex_x11.lib
                 ${FW_BIN_DIR}/fwtestcom.dll ${FW_X11_ARTIFACTS})
set_tests_properties(X11Session.ActiveXShot PROPERTIES ${FW_X11_TEST_PROPERTIES})
