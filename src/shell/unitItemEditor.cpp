/*
 * Keeps an editor's unsaved-changes flag, the "*" in its caption and the message announcing that
 * change in step.
 */
#include "shell/unitItemEditor.h"

#include "model/unitVLKMessages.h"

void TItemEditor::SetNeedToSave(bool aValue) {
  if (aValue == fNeedToSave)
    return;
  fNeedToSave = aValue;
  UpdateCaption();
  SendMsgToReceivers(aValue ? vlk::WM_RECIPE_NEED_TO_SAVE : vlk::WM_RECIPE_SAVED, fTag, 0);
}

void TItemEditor::UpdateCaption() {
  setWindowTitle(fBaseCaption + (fNeedToSave ? QStringLiteral("*") : QString()));
}
