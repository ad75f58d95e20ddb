// The main frame's toolbar: the standard buttons plus the zoom box, which the
// frame creates in the slot of the ID_ZOOM_PLACEHOLDER item.
#pragma once

#include "framework/core/ComboBox.h"
#include "framework/core/ControlBar.h"

class CMainToolBar : public CToolBar {
 public:
  CMainToolBar();
  ~CMainToolBar() override;

  // Child IDC_ZOOM_BOX of the toolbar. Constructed after the toolbar base and
  // destroyed before it. The document reads its text when it loses the focus.
  CComboBox m_wndZoomBox;

 protected:
  DECLARE_MESSAGE_MAP()
};
