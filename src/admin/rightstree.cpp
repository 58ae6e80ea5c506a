/*
 * Keeps the rights menu as parallel arrays indexed by node: caption, parent index and tick state.
 * Ticks go down to direct children and up one level to the parent. Each node maps to a 1-based
 * character position of the rights string, taken from the menu table.
 */
#include "admin/rightstree.h"

#include "app/menutable.h"

#include <algorithm>

namespace hb {

RightsTree::RightsTree()
{
    captions_ << rightsRootCaption();
    parents_.push_back(-1);
    states_.push_back(State::NoBox);
    // An entry before any top-level menu gets parent -1.
    int top = -1;
    for (const MenuEntry& e : menuTable()) {
        const int node = int(parents_.size());
        captions_ << e.caption;
        parents_.push_back(e.topLevel ? -1 : top);
        states_.push_back(State::Unticked);
        if (e.topLevel)
            top = node;
    }
}

void RightsTree::set(int node, bool ticked)
{
    const State s = ticked ? State::Ticked : State::Unticked;
    states_[node] = s;
    // Only direct children are set.
    for (int i = 0; i < count(); ++i)
        if (parents_[i] == node)
            states_[i] = s;
    const int p = parents_[node];
    if (p < 0)
        return;
    bool any = false, all = true;
    for (int i = 0; i < count(); ++i) {
        if (parents_[i] != p)
            continue;
        any = any || states_[i] != State::Unticked;
        all = all && states_[i] == State::Ticked;
    }
    // For example, three children with one ticked gives Partly.
    states_[p] = all ? State::Ticked : any ? State::Partly : State::Unticked;
}

void RightsTree::setAll(bool ticked)
{
    for (int i = 0; i < count(); ++i)
        states_[i] = ticked ? State::Ticked : State::Unticked;
}

int RightsTree::position(int node)
{
    // Node k above 0 is menu entry k - 1.
    return node == 0 ? 1 : menuTable()[size_t(node - 1)].position;
}

void RightsTree::load(const QString& rights)
{
    for (int k = 0; k < count(); ++k) {
        const int p = position(k);
        // Rights "10" leave a node of position 3 past the end, so it is unticked.
        if (p <= rights.size())
            set(k, rights.at(p - 1) == QLatin1Char('1'));
        else if (k > 0) // past the end: not granted, even under a granted menu
            set(k, false);
    }
}

QString RightsTree::rightsString() const
{
    int length = 0;
    for (int k = 0; k < count(); ++k)
        length = std::max(length, position(k));
    // The string is as long as the largest position.
    QString out(length, QLatin1Char('0'));
    for (int k = 0; k < count(); ++k)
        if (states_[size_t(k)] == State::Ticked || states_[size_t(k)] == State::Partly)
            out[position(k) - 1] = QLatin1Char('1');
    return out;
}

} // namespace hb
