/*
 * Keeps the control's items as plain records until layout_items builds one widget per item on its
 * own grid row: a check box across both columns for an option item, otherwise an optional caption
 * label and a text box. check_items tests the text of number items, get_item reads each widget
 * back over the stored value and text, and set_item_text updates both the record and its box.
 * clear_items deletes the widgets and every grid entry.
 */
#include "kestrel/ui/edit_control.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "common/number_format.h"

namespace ostrel::kestrel::ui {
namespace {

QString qtext(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

EditControl::EditControl(QWidget* parent) : QWidget(parent), grid_(new QGridLayout(this)) {
  setObjectName("EditControl");
}

void EditControl::clear_items() {
  for (item& each : items_) delete each.widget;
  // The grid's remaining entries, such as the caption labels, are taken out one by one and their
  // widgets deleted.
  while (QLayoutItem* child = grid_->takeAt(0)) {
    delete child->widget();
    delete child;
  }
  items_.clear();
}

void EditControl::add_item(int32_t kind, float value, const std::string& text,
                           const std::string& caption, const std::string& help, float, float,
                           bool) {
  // The widget stays null until layout_items runs.
  items_.push_back({kind, value, text, caption, help, nullptr});
}

void EditControl::layout_items() {
  for (std::size_t i = 0; i < items_.size(); ++i) {
    item& each = items_[i];
    const int row = static_cast<int>(i);
    // Widgets are named by their row counted from 1, so the third item becomes EditItem(3).
    const QString name = QString("EditItem(%1)").arg(row + 1);
    if (each.kind == edit_kind_option) {
      auto* box = new QCheckBox(qtext(each.caption));
      // Only a value of exactly 1 starts the box checked.
      box->setChecked(each.value == 1);
      each.widget = box;
      grid_->addWidget(box, row, 0, 1, 2);
    } else {
      auto* box = new QLineEdit(qtext(each.text));
      box->setMinimumWidth(320);
      each.widget = box;
      if (!each.caption.empty()) grid_->addWidget(new QLabel(qtext(each.caption)), row, 0);
      grid_->addWidget(box, row, 1);
    }
    each.widget->setObjectName(name);
    if (!each.help.empty()) each.widget->setToolTip(qtext(each.help));
  }
  adjustSize();
}

std::string EditControl::check_items() const {
  for (const item& each : items_)
    if (each.kind == edit_kind_number) {
      // Only number items are tested, and their widget must exist, so layout_items has to have
      // run.
      const auto* box = static_cast<const QLineEdit*>(each.widget);
      if (!is_numeric(box->text().toStdString()))
        return "The value of " + (each.caption.empty() ? std::string("an item") : each.caption) +
               " is not a number";
    }
  return {};
}

void EditControl::get_item(int number, int32_t& kind, float& value, std::string& text) const {
  if (number < 1 || number > item_count()) return;
  const item& each = items_[static_cast<std::size_t>(number - 1)];
  kind = each.kind;
  value = each.value;
  text = each.text;
  if (each.kind == edit_kind_option) {
    value = static_cast<const QCheckBox*>(each.widget)->isChecked() ? 1.0f : 0.0f;
  } else if (each.widget != nullptr) {
    text = static_cast<const QLineEdit*>(each.widget)->text().toStdString();
    if (each.kind == edit_kind_number)
      value = static_cast<float>(parse_number(text).value_or(each.value));
  }
}

void EditControl::set_item_text(int number, const std::string& text) {
  if (number < 1 || number > item_count()) return;
  item& each = items_[static_cast<std::size_t>(number - 1)];
  each.text = text;
  // Before layout, or for an option item, qobject_cast yields null and only the stored text
  // changes.
  if (auto* box = qobject_cast<QLineEdit*>(each.widget)) box->setText(qtext(text));
}

QWidget* EditControl::item_widget(int number) const {
  if (number < 1 || number > item_count()) return nullptr;
  return items_[static_cast<std::size_t>(number - 1)].widget;
}

}  // namespace ostrel::kestrel::ui
