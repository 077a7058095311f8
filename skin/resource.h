// Resource identifiers of the launcher executable: the skin archive, the two popup menus,
// the program icon and the menu commands. Shared by the resource script and the C++ code.
#ifndef QV_SKIN_RESOURCE_H
#define QV_SKIN_RESOURCE_H

#define IDI_GAME 107
#define IDR_SKIN_ZIP 129
#define IDR_MENU_SET 130
#define IDR_MENU_ICON 131

#define ID_SET_REFRESH 32771
#define ID_SET_CLEARCACHE 32772
#define ID_ICON_EXIT 32775

#endif
