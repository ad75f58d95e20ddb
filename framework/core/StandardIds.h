// The framework's standard numbers: commands, status-bar panes, bar window ids,
// framework strings and dialog results, under their standard names.
//
// The framework's own code refers to them (its command handlers, the
// recent-file list, the bars, the prompts it looks up); a program's menus and
// strings use them by name. A program's resource.h includes this header and
// defines only the program's own numbers beside it.
// Plain macros, as resource scripts have them: they work in #if and in tables.
#pragma once

// ---- dialog controls and results -----------------------------------------------
#define IDC_STATIC (-1)  // labels and pictures that nothing refers to
#define IDOK 1
#define IDCANCEL 2

// ---- File commands -------------------------------------------------------------
#define ID_FILE_NEW 0xE100      // 57600
#define ID_FILE_OPEN 0xE101     // 57601
#define ID_FILE_CLOSE 0xE102    // 57602
#define ID_FILE_SAVE 0xE103     // 57603
#define ID_FILE_SAVE_AS 0xE104  // 57604
#define ID_FILE_PRINT 0xE107    // 57607

// The recent-file list: entry i (from 0) carries ID_FILE_MRU_FILE1 + i.
#define ID_FILE_MRU_FIRST 0xE110  // 57616
#define ID_FILE_MRU_FILE1 0xE110
#define ID_FILE_MRU_FILE2 0xE111
#define ID_FILE_MRU_FILE3 0xE112
#define ID_FILE_MRU_FILE4 0xE113
#define ID_FILE_MRU_FILE5 0xE114
#define ID_FILE_MRU_FILE6 0xE115
#define ID_FILE_MRU_FILE7 0xE116
#define ID_FILE_MRU_FILE8 0xE117
#define ID_FILE_MRU_FILE9 0xE118
#define ID_FILE_MRU_FILE10 0xE119
#define ID_FILE_MRU_FILE11 0xE11A
#define ID_FILE_MRU_FILE12 0xE11B
#define ID_FILE_MRU_FILE13 0xE11C
#define ID_FILE_MRU_FILE14 0xE11D
#define ID_FILE_MRU_FILE15 0xE11E
#define ID_FILE_MRU_FILE16 0xE11F
#define ID_FILE_MRU_LAST 0xE11F  // 57631

// ---- Edit commands -------------------------------------------------------------
#define ID_EDIT_CLEAR 0xE120       // 57632
#define ID_EDIT_CLEAR_ALL 0xE121   // 57633
#define ID_EDIT_COPY 0xE122        // 57634
#define ID_EDIT_CUT 0xE123         // 57635
#define ID_EDIT_FIND 0xE124        // 57636
#define ID_EDIT_PASTE 0xE125       // 57637
#define ID_EDIT_REPEAT 0xE128      // 57640
#define ID_EDIT_REPLACE 0xE129     // 57641
#define ID_EDIT_SELECT_ALL 0xE12A  // 57642
#define ID_EDIT_UNDO 0xE12B        // 57643
#define ID_EDIT_REDO 0xE12C        // 57644

// ---- window, application and pane commands ---------------------------------------
#define ID_WINDOW_SPLIT 0xE135  // 57653
#define ID_APP_ABOUT 0xE140     // 57664
#define ID_APP_EXIT 0xE141      // 57665
#define ID_NEXT_PANE 0xE150     // 57680
#define ID_PREV_PANE 0xE151     // 57681

// ---- status-bar panes ----------------------------------------------------------
#define ID_SEPARATOR 0  // the message pane; in a toolbar layout, a separator
#define ID_INDICATOR_EXT 0xE700   // 59136
#define ID_INDICATOR_CAPS 0xE701  // 59137
#define ID_INDICATOR_NUM 0xE702   // 59138
#define ID_INDICATOR_SCRL 0xE703  // 59139
#define ID_INDICATOR_OVR 0xE704   // 59140
#define ID_INDICATOR_REC 0xE705   // 59141

// ---- bars: the View commands share their numbers with the bars' window ids -------
#define ID_VIEW_TOOLBAR 0xE800     // 59392
#define ID_VIEW_STATUS_BAR 0xE801  // 59393
#define AFX_IDW_TOOLBAR 0xE800     // 59392, child window id of the toolbar
#define AFX_IDW_STATUS_BAR 0xE801  // 59393, child window id of the status bar

// ---- framework strings -----------------------------------------------------------
#define AFX_IDS_APP_TITLE 0xE000    // 57344, the application's name
#define AFX_IDS_IDLEMESSAGE 0xE001  // 57345, the message pane when nothing is highlighted

// Prompts of the system menu's items.
#define AFX_IDS_SCSIZE 0xEF00        // 61184
#define AFX_IDS_SCMOVE 0xEF01        // 61185
#define AFX_IDS_SCMINIMIZE 0xEF02    // 61186
#define AFX_IDS_SCMAXIMIZE 0xEF03    // 61187
#define AFX_IDS_SCNEXTWINDOW 0xEF04  // 61188
#define AFX_IDS_SCPREVWINDOW 0xEF05  // 61189
#define AFX_IDS_SCCLOSE 0xEF06       // 61190
#define AFX_IDS_SCRESTORE 0xEF12     // 61202
#define AFX_IDS_SCTASKLIST 0xEF13    // 61203
