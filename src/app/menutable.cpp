#include "app/menutable.h"

namespace hb {

namespace {

std::vector<MenuEntry> buildMenu()
{
    struct Row {
        const char* item;
        const char* caption;
        bool top;
    };
    static const Row rows[] = {
        {"N1", "基本参数(&B)", true}, {"N2", "参数设定", false}, {"N31", "-", false},
        {"N30", "数据字典", false}, {"N5", "-", false}, {"N6", "人员设定", false},
        {"N7", "口令修改", false}, {"N15", "-", false}, {"N14", "数据恢复", false},
        {"N13", "数据清空", false}, {"N8", "-", false}, {"N32", "系统日志", false},
        {"N33", "-", false}, {"N9", "系统锁定", false},
        {"N3", "档案管理(&D)", true}, {"N4", "车辆档案", false}, {"N11", "-", false},
        {"N34", "从业人员", false}, {"N35", "-", false}, {"N16", "财务管理", false},
        {"N17", "-", false}, {"N12", "短信群发", false}, {"N18", "短信通知", false},
        {"N10", "预警提醒(&A)", true}, {"N19", "行车证到期提醒", false}, {"N20", "-", false},
        {"N21", "营运证到期提醒", false}, {"N23", "-", false}, {"N24", "保险到期提醒", false},
        {"N25", "-", false}, {"N26", "还款到期提醒", false}, {"N36", "-", false},
        {"N37", "罐体检测到期提醒", false}, {"N41", "-", false}, {"N38", "从业资格到期提醒", false},
        {"N39", "诚信考核到期提醒", false}, {"N40", "-", false}, {"N42", "挂靠到期提醒", false},
        {"N43", "管理费到期提醒", false},
        {"A1", "关于(&A)", true}, {"N28", "升级", false}, {"N29", "-", false}, {"N27", "关于", false},
    };
    std::vector<MenuEntry> menu;
    int position = 2;
    for (const Row& r : rows)
        menu.push_back({QString::fromLatin1(r.item), QString::fromUtf8(r.caption), r.top, position++});
    return menu;
}

} // namespace

const std::vector<MenuEntry>& menuTable()
{
    static const std::vector<MenuEntry> menu = buildMenu();
    return menu;
}

const std::vector<ToolbarEntry>& toolbarTable()
{
    static const std::vector<ToolbarEntry> bar = {
        {QStringLiteral("SpeedButton2"), QStringLiteral("车辆档案"), QStringLiteral("N4")},
        {QStringLiteral("SpeedButton3"), QStringLiteral("从业人员"), QStringLiteral("N34")},
        {QStringLiteral("SpeedButton1"), QStringLiteral("财务管理"), QStringLiteral("N16")},
        {QStringLiteral("SpeedButton11"), QStringLiteral("短信群发"), QStringLiteral("N12")},
        {QStringLiteral("SpeedButton6"), QStringLiteral("行车证提醒"), QStringLiteral("N19")},
        {QStringLiteral("SpeedButton8"), QStringLiteral("营运证提醒"), QStringLiteral("N21")},
        {QStringLiteral("SpeedButton4"), QStringLiteral("保险提醒"), QStringLiteral("N24")},
        {QStringLiteral("SpeedButton10"), QStringLiteral("还款提醒"), QStringLiteral("N26")},
        {QStringLiteral("SpeedButton16"), QStringLiteral("退出系统"), QString()},
    };
    return bar;
}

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
        visible[i] = k < 0 || menuVisible[size_t(k)];
    }
    return visible;
}

} // namespace hb
