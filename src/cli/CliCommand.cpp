#include "cli/CliCommand.h"

#include <QTextStream>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

std::vector<std::unique_ptr<CliCommand>>& registry()
{
    static std::vector<std::unique_ptr<CliCommand>> commands;
    return commands;
}

} // namespace

bool registerCliCommand(CliCommand command)
{
    registry().push_back(std::make_unique<CliCommand>(std::move(command)));
    return true;
}

const CliCommand* findCliCommand(const QString& name)
{
    for (const auto& command : registry()) {
        if (command->name == name)
            return command.get();
    }
    return nullptr;
}

QList<const CliCommand*> cliCommands()
{
    QList<const CliCommand*> list;
    for (const auto& command : registry())
        list.append(command.get());
    std::stable_sort(list.begin(), list.end(), [](const CliCommand* a, const CliCommand* b) {
        return a->order < b->order;
    });
    return list;
}

int cliUsageError(CliContext& ctx, const QString& command, const QString& message)
{
    ctx.err << "pixlore-cli: " << message << '\n';
    if (const CliCommand* c = findCliCommand(command))
        ctx.err << "usage: pixlore-cli [--home DIR] [--yes] " << c->usage << '\n';
    ctx.err.flush();
    return CliUsage;
}
