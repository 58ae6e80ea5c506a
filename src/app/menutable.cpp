/*
 * Holds the menu and toolbar tables and answers rights questions against them. menuTable() builds
 * its vector once from the row list below, and every other function reads that one vector.
 * menuVisibility() turns a rights string into one flag per menu row, in table order.
 * toolbarVisibility() takes that vector and finds each button's menu row through menuIndex(), so
 * both vectors must follow the same table order.
 */
#include "app/menutable.h"

#include <iterator>

namespace hb {

namespace {

// Turns the rows into entries in table order: item names are converted from Latin-1 and captions
// from UTF-8, which keeps the Chinese captions intact.
std::vector<MenuEntry> buildMenu()
{
    // Each position is written out: it is what every stored rights string
    // grants, so moving a row must never renumber the others.
    struct Row {
        int position;
        const char* item;
        const char* caption;
        bool top;
    };
    // The table order is the menu order. A row's position does not depend on where it sits: N44
    // comes before A1 here but holds position 45, so A1 keeps 41, N28 keeps 42 and N27 keeps 44.
    static const Row rows[] = {
        {2, "N1", "基本参数(&B)", true},
        {3, "N2", "参数设定", false},
        {4, "N31", "-", false},
        {5, "N30", "数据字典", false},
        {6, "N5", "-", false},
        {7, "N6", "人员设定", false},
        {8, "N7", "口令修改", false},
        {9, "N15", "-", false},
        {10, "N14", "数据恢复", false},
        {11, "N13", "数据清空", false},
        {12, "N8", "-", false},
        {13, "N32", "系统日志", false},
        {14, "N33", "-", false},
        {15, "N9", "系统锁定", false},
        {16, "N3", "档案管理(&D)", true},
        {17, "N4", "车辆档案", false},
        {18, "N11", "-", false},
        {19, "N34", "从业人员", false},
        {20, "N35", "-", false},
        {21, "N16", "财务管理", false},
        {22, "N17", "-", false},
        {23, "N12", "短信群发", false},
        {24, "N18", "短信通知", false},
        {25, "N10", "预警提醒(&A)", true},
        {26, "N19", "行车证到期提醒", false},
        {27, "N20", "-", false},
        {28, "N21", "营运证到期提醒", false},
        {29, "N23", "-", false},
        {30, "N24", "保险到期提醒", false},
        {31, "N25", "-", false},
        {32, "N26", "还款到期提醒", false},
        {33, "N36", "-", false},
        {34, "N37", "罐体检测到期提醒", false},
        {35, "N41", "-", false},
        {36, "N38", "从业资格到期提醒", false},
        {37, "N39", "诚信考核到期提醒", false},
        {38, "N40", "-", false},
        {39, "N42", "挂靠到期提醒", false},
        {40, "N43", "管理费到期提醒", false},
        {45, "N44", "自动提醒", false}, // added after the first 44 positions
        {41, "A1", "关于(&A)", true},
        {42, "N28", "升级", false},
        {43, "N29", "-", false},
        {44, "N27", "关于", false},
    };
    std::vector<MenuEntry> menu;
    // The vector gets exactly one entry per row.
    menu.reserve(std::size(rows));
    for (const Row& r : rows)
        menu.push_back({QString::fromLatin1(r.item), QString::fromUtf8(r.caption), r.top, r.position});
    return menu;
}

} // namespace

const std::vector<MenuEntry>& menuTable()
{
    // A function-local static is built on the first call only, and the language makes that first
    // call thread-safe. The returned reference stays valid for the rest of the program.
    static const std::vector<MenuEntry> menu = buildMenu();
    return menu;
}

const std::vector<ToolbarEntry>& toolbarTable()
{
    // Each button names the menu item it follows. The exit button has an empty item, which
    // toolbarVisibility() treats as always shown.
    static const std::vector<ToolbarEntry> bar = {
        {QStringLiteral("SpeedButton2"), QStringLiteral("车辆档案"), QStringLiteral("N4"), "SP_FileDialogDetailedView"},
        {QStringLiteral("SpeedButton3"), QStringLiteral("从业人员"), QStringLiteral("N34"), "SP_DirHomeIcon"},
        {QStringLiteral("SpeedButton1"), QStringLiteral("财务管理"), QStringLiteral("N16"), "SP_FileDialogContentsView"},
        {QStringLiteral("SpeedButton11"), QStringLiteral("短信群发"), QStringLiteral("N12"), "SP_MessageBoxInformation"},
        {QStringLiteral("SpeedButton6"), QStringLiteral("行车证提醒"), QStringLiteral("N19"), "SP_FileIcon"},
        {QStringLiteral("SpeedButton8"), QStringLiteral("营运证提醒"), QStringLiteral("N21"), "SP_FileLinkIcon"},
        {QStringLiteral("SpeedButton4"), QStringLiteral("保险提醒"), QStringLiteral("N24"), "SP_DialogApplyButton"},
        {QStringLiteral("SpeedButton10"), QStringLiteral("还款提醒"), QStringLiteral("N26"), "SP_BrowserReload"},
        {QStringLiteral("SpeedButton16"), QStringLiteral("退出系统"), QString(), "SP_DialogCloseButton"},
    };
    return bar;
}

// Compares item names exactly, so case matters, and returns the first match. The item names in the
// table are all distinct.
int menuIndex(const QString& item)
{
    const auto& menu = menuTable();
    for (size_t i = 0; i < menu.size(); ++i)
        if (menu[i].item == item)
            return int(i);
    return -1;
}

int rightsNodeCount()
{
    // The table has 44 rows (positions 2 to 45), so this returns 45, counting the root at position
    // 1.
    return int(menuTable().size()) + 1;
}

QString rightsRootCaption()
{
    return QStringLiteral("权限菜单");
}

std::vector<bool> menuVisibility(const QString& rights)
{
    const auto& menu = menuTable();
    std::vector<bool> visible(menu.size(), false);
    for (size_t i = 0; i < menu.size(); ++i) {
        const int p = menu[i].position; // counted from 1
        // The p <= size test runs first and keeps at() inside the string. For the rights string
        // "1101": position 2 reads index 1 ('1', shown), position 3 reads '0' (hidden), position 4
        // reads '1' (shown), and positions 5 to 45 lie past the end (hidden). Each flag is the
        // row's own: a hidden top-level menu does not hide its rows here.
        visible[i] = p <= rights.size() && rights.at(p - 1) == QLatin1Char('1');
    }
    return visible;
}

std::vector<bool> toolbarVisibility(const std::vector<bool>& menuVisible)
{
    const auto& bar = toolbarTable();
    std::vector<bool> visible(bar.size(), true);
    for (size_t i = 0; i < bar.size(); ++i) {
        const int k = bar[i].item.isEmpty() ? -1 : menuIndex(bar[i].item);
        // menuVisible must hold at least one flag per menu row. For SpeedButton2, which follows N4
        // at table index 15, the result is menuVisible[15]. An item missing from the table gives k
        // = -1 and shows the button.
        visible[i] = k < 0 || menuVisible[size_t(k)];
    }
    return visible;
}

} // namespace hb
