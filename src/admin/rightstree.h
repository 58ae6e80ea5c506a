#pragma once
#include <QString>
#include <QStringList>
#include <vector>

namespace hb {

// The rights tree without a window: node 1 is the root "权限菜单", then every
// entry of the menu table in order; a menu of the menu bar is the parent of
// the entries after it. Ticking a node ticks its children, and a parent shows
// ticked, unticked or partly ticked after its children.
class RightsTree {
public:
    enum class State { NoBox, Unticked, Partly, Ticked };

    RightsTree();

    int count() const { return int(states_.size()); }
    QString caption(int node) const { return captions_.at(node); }
    // Parent node index, -1 for a top-level node (nodes counted from 0).
    int parent(int node) const { return parents_.at(node); }
    State state(int node) const { return states_.at(node); }

    // Sets a node and all its children; its parent then follows its children.
    void set(int node, bool ticked);
    void setAll(bool ticked);
    // The character of each node's rights position ("1" ticks) sets it, in
    // node order; a position past the string's end unticks; characters no
    // node owns are ignored.
    void load(const QString& rights);
    // "1" at the position of a ticked or partly ticked node, "0" elsewhere.
    QString rightsString() const;
    // The rights position of a node (the root's is 1).
    static int position(int node);

private:
    QStringList captions_;
    std::vector<int> parents_;
    std::vector<State> states_;
};

} // namespace hb
