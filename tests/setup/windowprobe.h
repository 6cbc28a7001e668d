#pragma once

#include <QGenericPlugin>

// Loaded by the setup program tests into the real program (QT_QPA_GENERIC_PLUGINS, with the
// file to write as its specification): see windowprobe.cpp.
class WindowProbePlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "windowprobe.json")

public:
    QObject *create(const QString &key, const QString &specification) override;
};
