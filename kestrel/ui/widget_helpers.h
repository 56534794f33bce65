// Small helpers that make named controls for Kestrel's pages.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QString>
#include <QToolButton>
#include <initializer_list>
#include <string>
#include <string_view>

#include "common/number_format.h"

namespace ostrel::kestrel::ui {

// The name of an element of a control array: "Text_min_val(2)".
inline QString array_name(const char* name, int index) {
  return QString("%1(%2)").arg(name).arg(index);
}

template <typename Widget>
Widget* named(Widget* widget, const QString& name, const QString& tip = {}) {
  widget->setObjectName(name);
  if (!tip.isEmpty()) widget->setToolTip(tip);
  return widget;
}

inline QLineEdit* line_edit(const QString& name, const QString& tip = {}) {
  return named(new QLineEdit, name, tip);
}

inline QGroupBox* frame(const QString& name, const QString& caption) {
  return named(new QGroupBox(caption), name);
}

inline QComboBox* combo(const QString& name, std::initializer_list<std::string_view> items) {
  auto* box = named(new QComboBox, name);
  for (std::string_view item : items) box->addItem(QString::fromUtf8(item.data(), item.size()));
  return box;
}

template <typename Texts>
QComboBox* combo_of(const QString& name, const Texts& texts) {
  auto* box = named(new QComboBox, name);
  for (std::string_view item : texts) box->addItem(QString::fromUtf8(item.data(), item.size()));
  return box;
}

inline QLabel* label(const QString& caption, const QString& name = {}) {
  auto* l = new QLabel(caption);
  if (!name.isEmpty()) l->setObjectName(name);
  return l;
}

// Setting a control's value from code without running its handler, to show a value the
// definition already holds.
inline void show_text(QLineEdit* box, const QString& text) {
  const QSignalBlocker blocker(box);
  box->setText(text);
}
inline void show_index(QComboBox* box, int index) {
  const QSignalBlocker blocker(box);
  box->setCurrentIndex(index < box->count() ? index : -1);
}
inline void show_checked(QAbstractButton* box, bool checked) {
  const QSignalBlocker blocker(box);
  box->setChecked(checked);
}

// A number as the boxes show it in a fixed pattern ("0.00").
inline QString pattern_text(double value, const char* picture) {
  return QString::fromStdString(format_number(value, picture));
}

// Adds a caption and a control as one row of a grid.
inline QLabel* add_row(QGridLayout* grid, int row, const QString& caption, QWidget* widget,
                       int column = 0) {
  auto* l = label(caption);
  l->setBuddy(widget);
  grid->addWidget(l, row, column);
  grid->addWidget(widget, row, column + 1);
  return l;
}

// Returns a pair of arrows "UpDown_clip(i)": the up and down buttons side by side.
template <typename Pair>
QWidget* up_down(Pair& pair, int index) {
  auto* box = new QWidget;
  box->setObjectName(array_name("UpDown_clip", index));
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  pair.up = new QToolButton;
  pair.up->setArrowType(Qt::UpArrow);
  pair.up->setObjectName(array_name("UpDown_clip_up", index));
  pair.down = new QToolButton;
  pair.down->setArrowType(Qt::DownArrow);
  pair.down->setObjectName(array_name("UpDown_clip_down", index));
  layout->addWidget(pair.up);
  layout->addWidget(pair.down);
  layout->addStretch(1);
  return box;
}

}  // namespace ostrel::kestrel::ui
