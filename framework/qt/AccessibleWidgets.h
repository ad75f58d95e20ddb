// What assistive technology (a screen reader, through the desktop's
// accessibility bus) is told about the framework's toolbar and combo box,
// where Qt's own accessible forms fall short:
// - Qt names an editable combo box by its current text on Linux ("100%"), so
//   a reader never says what the box is for; ours gives its accessible name,
//   and its text as the value.
// - A toolbar slot that a control covers (the zoom box's place) is an empty
//   widget of the bar; ours leaves it out of the bar's children.
#pragma once

class QWidget;

// Installs the accessible forms; once is enough, later calls do nothing.
void InstallAccessibleWidgets();

// Marks a toolbar's widget as a covered slot, which the bar's accessible form
// leaves out.
void MarkCoveredSlot(QWidget* slot);
