// The factory of the dialog builder: one control type per template kind.
#include "controls/buttons.h"
#include "controls/caption_bar.h"
#include "controls/controls.h"
#include "controls/dialog.h"
#include "controls/edit_field.h"
#include "controls/image_view.h"
#include "controls/label.h"
#include "controls/size_grip.h"
#include "controls/tool_bar.h"
// Further control headers go here, one per kind below.

namespace {

// The dialog at the root of parent's tree, or nil when the root is none.
Dialog* DialogOf(Group* parent) {
  Group* root = parent;
  while (root && root->parent) root = root->parent;
  return dynamic_cast<Dialog*>(root);
}

}  // namespace

View* CreateControl(const DialogRecord& record, Group* parent) {
  View* control = nullptr;
  switch (record.kind) {
    case LabelKind: control = CreateLabel(record, parent); break;
    case ImageKind: control = CreateImageView(record, parent); break;
    case RadioButtonKind: control = CreateRadioButton(record, parent); break;
    case PushButtonKind: control = CreatePushButton(record, parent); break;
    case CheckBoxKind: control = CreateCheckBox(record, parent); break;
    case EditFieldKind: control = CreateEditField(record, parent); break;
    case SizeGripKind: control = CreateSizeGrip(record, parent); break;
    case CaptionBarKind: control = CreateCaptionBar(record, parent); break;
    case ToolBarKind: control = CreateToolBar(record, parent); break;
    case CustomKind: {
      // A member of the dialog, which frees it.
      Dialog* dialog = DialogOf(parent);
      return dialog ? dialog->CustomControl(record) : nullptr;
    }
    default:
      // An unknown kind has no control.
      return nullptr;
  }
  if (control) control->ownedBy = ViewOwner::Group;
  return control;
}
