#pragma once
// A form without a window, served on the bus for an automation client as interface
// com.kestrane.Quorin.Document. It lives until its client calls Release.

#include <QObject>
#include <QString>
#include <QVariantList>

#include <memory>

class CQuorinDoc;

class CAutomationDocument : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.kestrane.Quorin.Document")

public:
    CAutomationDocument();
    ~CAutomationDocument() override;

    CQuorinDoc& Document() const { return *m_document; }

public slots:
    bool Open(const QString& path);
    // The ids of the groups and questions; values that are no number are skipped, and an empty list means all.
    QString RunReports(const QString& path, const QVariantList& groups, const QVariantList& questions);
    void Release();

private:
    std::unique_ptr<CQuorinDoc> m_document;
};
