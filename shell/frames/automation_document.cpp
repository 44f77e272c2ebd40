#include "shell/frames/automation_document.h"

#include "engine/document/quorin_doc.h"
#include "foundation/ui/qt_text.h"
#include "platform/core/variant.h"

#include <QDBusVariant>
#include <QFile>

#include <vector>

namespace {

std::vector<CVariant> ToVariants(const QVariantList& values)
{
    std::vector<CVariant> variants;
    for (QVariant value : values) {
        if (value.userType() == qMetaTypeId<QDBusVariant>())
            value = value.value<QDBusVariant>().variant();
        if (value.typeId() == QMetaType::QString) {
            variants.emplace_back(FromQString(value.toString()));
            continue;
        }
        bool isNumber = false;
        const double number = value.toDouble(&isNumber);
        if (isNumber)
            variants.emplace_back(number);
        else
            variants.emplace_back();
    }
    return variants;
}

} // namespace

CAutomationDocument::CAutomationDocument() : m_document(std::make_unique<CQuorinDoc>())
{
    m_document->OnNewDocument();
}

CAutomationDocument::~CAutomationDocument() = default;

bool CAutomationDocument::Open(const QString& path)
{
    return m_document->Open(QFile::encodeName(path).toStdString());
}

QString CAutomationDocument::RunReports(const QString& path, const QVariantList& groups, const QVariantList& questions)
{
    const std::vector<CVariant> groupIds = ToVariants(groups);
    const std::vector<CVariant> questionIds = ToVariants(questions);
    return ToQString(m_document->RunReports(QFile::encodeName(path).toStdString(), groupIds, questionIds));
}

void CAutomationDocument::Release()
{
    deleteLater();
}
