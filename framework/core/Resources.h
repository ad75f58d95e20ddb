// Lookups in the program's resource table by number.
#pragma once

#include "framework/core/ResourceTypes.h"
#include "framework/core/String.h"

// The table the framework reads: the program's (set by CWinApp) or a test's.
const ResourceTable* GetResourceTable();
void SetResourceTable(const ResourceTable* pTable);

// TRUE and the text of string nID.
BOOL LoadResourceString(UINT nID, CString& rString);
// The n-th "\n"-separated field of a string resource's text (empty when absent).
CString ExtractSubString(const CString& fullString, int nSubString);

const NumberedResource<MenuItemResource>* FindMenuResource(UINT nID);
const NumberedResource<AcceleratorResource>* FindAcceleratorResource(UINT nID);
const NumberedResource<WORD>* FindToolBarResource(UINT nID);
const BinaryResource* FindBitmapResource(UINT nID);
const BinaryResource* FindIconResource(UINT nID);
const DialogResource* FindDialogResource(UINT nID);
