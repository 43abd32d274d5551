#include "records/HistoryRoute.h"

#include <utility>

namespace vakto {

RefreshMarks RefreshMarksOf(const QString& value) {
    RefreshMarks marks;
    marks.every15s = value == RefreshEvery15s;
    marks.every3min = value == RefreshEvery3min;
    marks.none = value.isEmpty();
    return marks;
}

namespace {

// The line's fields move into the route: a history of 100,000 lines is routed at start, and a
// copy of each field would cost it a fifth more.
HistoryRoute Row(HistoryRoute::Target target, SplitLine& split, QString text) {
    HistoryRoute route;
    route.target = target;
    route.marker = DelayMarker(split);
    route.time = std::move(split.time);
    route.text = std::move(text);
    return route;
}

HistoryRoute CommandRoute(SplitLine& split) {
    using Target = HistoryRoute::Target;
    const std::optional<CommandCode> code = CodeOfField(split.third);
    if (!code) return {};
    switch (*code) {
    case CommandCode::Hide: return Row(Target::BlogRow, split, QStringLiteral("Hide"));
    case CommandCode::Display: return Row(Target::BlogRow, split, QStringLiteral("Display"));
    case CommandCode::InfoLine: {
        HistoryRoute route;
        route.target = Target::InfoLine;
        route.text = std::move(split.text);
        return route;
    }
    case CommandCode::Refresh: {
        HistoryRoute route;
        route.target = Target::RefreshMarks;
        route.refresh = RefreshMarksOf(split.text);
        return route;
    }
    case CommandCode::DeleteAll: {
        HistoryRoute route = Row(Target::BlogRow, split, QStringLiteral("Delete all on server"));
        route.cutBack = true;
        return route;
    }
    }
    return {};
}

}  // namespace

HistoryRoute RouteHistoryLine(const QString& historyLine) {
    using Target = HistoryRoute::Target;
    SplitLine split = SplitHistoryLine(historyLine);
    const std::optional<RecordKind> kind = KindOfField(split.kind);
    if (!kind) return {};
    switch (*kind) {
    case RecordKind::Command: return CommandRoute(split);
    case RecordKind::Blog: return Row(Target::BlogRow, split, std::move(split.text));
    case RecordKind::Log: return Row(Target::LogRow, split, std::move(split.text));
    case RecordKind::Special: return Row(Target::LogRow, split, split.text + QStringLiteral(" ->Dovaze"));
    }
    return {};
}

}  // namespace vakto
