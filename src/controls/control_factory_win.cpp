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
  switch (record.kind) {
    case LabelKind: return CreateLabel(record, parent);
    case ImageKind: return CreateImageView(record, parent);
    case RadioButtonKind: return CreateRadioButton(record, parent);
    case PushButtonKind: return CreatePushButton(record, parent);
    case CheckBoxKind: return CreateCheckBox(record, parent);
    case EditFieldKind: return CreateEditField(record, parent);
    case SizeGripKind: return CreateSizeGrip(record, parent);
    case CaptionBarKind: return CreateCaptionBar(record, parent);
    case ToolBarKind: return CreateToolBar(record, parent);
    case CustomKind: {
      Dialog* dialog = DialogOf(parent);
      return dialog ? dialog->CustomControl(record) : nullptr;
    }
    default: break;
  }
  // An unknown kind has no control.
  return nullptr;
}
