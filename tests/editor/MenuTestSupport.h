#pragma once

// Looking into popup menus: the entries of a built juce::PopupMenu (without
// showing it), finding an item by its path of texts, and finding the menu
// window that showMenuAsync put on the desktop.
#include "ScaledMouse.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace menutest
{
struct Entry
{
    juce::String text;
    bool separator = false;
    bool enabled = false;
    bool ticked = false;
    bool hasSubMenu = false;
    bool hasAction = false;
    bool hasShortcut = false;
    bool hasIcon = false;
};

// The menu's entries, top to bottom, one level deep.
inline std::vector<Entry> entriesOf (const juce::PopupMenu& menu)
{
    std::vector<Entry> entries;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        entries.push_back ({ item.text, item.isSeparator, item.isEnabled, item.isTicked, item.subMenu != nullptr,
                             item.action != nullptr, item.shortcutKeyDescription.isNotEmpty(),
                             item.image != nullptr });
    }

    return entries;
}

// The texts of the entries, with "-" for a separator.
inline juce::StringArray textsOf (const juce::PopupMenu& menu)
{
    juce::StringArray texts;

    for (const auto& entry : entriesOf (menu))
        texts.add (entry.separator ? "-" : entry.text);

    return texts;
}

// The item reached by following the texts from the top level down through
// sub-menus; null when there is none.
inline const juce::PopupMenu::Item* findItem (const juce::PopupMenu& menu, const juce::StringArray& path)
{
    const juce::PopupMenu* level = &menu;

    for (int depth = 0; depth < path.size(); ++depth)
    {
        const juce::PopupMenu::Item* found = nullptr;

        for (juce::PopupMenu::MenuItemIterator it (*level); it.next();)
            if (! it.getItem().isSeparator && it.getItem().text == path[depth])
                found = &it.getItem();

        if (found == nullptr)
            return nullptr;

        if (depth == path.size() - 1)
            return found;

        if (found->subMenu == nullptr)
            return nullptr;

        level = found->subMenu.get();
    }

    return nullptr;
}

// Runs the action of the item at the path, as choosing it in the open menu
// would; false when there is no such item or it has no action.
inline bool choose (const juce::PopupMenu& menu, const juce::StringArray& path)
{
    const auto* item = findItem (menu, path);

    if (item == nullptr || item->action == nullptr)
        return false;

    item->action();
    return true;
}

// The popup menu window that is open on the desktop, if any (the top level
// one when sub-menus are open too: the first one found).
inline juce::Component* findOpenMenuWindow()
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->getName() == "menu" && c->isVisible())
            return c;

    return nullptr;
}

// The item component of the open menu window whose text is given.
inline juce::Component* findItemComponent (juce::Component& menuWindow, const juce::String& text)
{
    for (auto* child : menuWindow.getChildren())
        if (auto* handler = child->getAccessibilityHandler(); handler != nullptr && handler->getTitle() == text)
            return child;

    return nullptr;
}

inline void pointAtItem (juce::Component& menuWindow, juce::Component& item)
{
    scaledmouse::moveOnto (menuWindow, item);
}

inline void clickItem (juce::Component& menuWindow, juce::Component& item)
{
    scaledmouse::click (menuWindow, item);
}
} // namespace menutest
