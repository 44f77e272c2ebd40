#pragma once
// Lists that show the objects of a CKSArray without copying them: one row per object, and every cell drawn by
// a callback (or a subclass) that gets a painter, the cell's rectangle, the object and the column. The rows
// follow the array only when the owner calls SyncItemCount after changing it; a hole in the array draws an
// empty row.
//
// Before a cell is drawn it is filled with the row's background, and the painter's pen holds the row's text
// colour (highlighted text on the highlight for a selected row); the painter is restored after every cell.
// CKSObListView<T> is the base of the field lists; CKSObList<T> is the list placed in a dialog.

#include "foundation/ks_array.h"

#include <QTreeView>

#include <functional>
#include <span>
#include <string>
#include <vector>

class QPainter;

// One column: its title (the program's text) and its width in pixels.
struct ListColumn
{
    const char* title;
    int width;
};

class CObListBase : public QTreeView
{
public:
    explicit CObListBase(QWidget* parent = nullptr);
    ~CObListBase() override;

    virtual int GetObjectCount() const = 0;
    // Brings the rows to the array's count and redraws them.
    void SyncItemCount();
    // Selects or clears one row when it differs from the wish; with all set, a row of 0 or more is also
    // scrolled into view. A list that allows one selected row clears the others when one is selected.
    void SetItemSelection(int row, bool select, bool all);
    void SetRowHeight(int height);

    // Draws the program's text at the cell's text position, clipped to the cell.
    static void DrawCellText(QPainter& painter, const QRect& cell, const std::string& text);

protected:
    void SetColumns(std::span<const ListColumn> columns);
    virtual void DrawCell(QPainter& painter, const QRect& cell, int row, int column) = 0;
    // A row has become the selected current row, by the user or by the program.
    virtual void OnItemChanged(int row);

    // What a cell shows when nobody draws it.
    static void DrawIndexPlaceholder(QPainter& painter, const QRect& cell, int row, int column);
    static void DrawDiagonalPlaceholder(QPainter& painter, const QRect& cell);

private:
    class CModel;
    class CDelegate;

    void ConnectSelection();

    CModel* m_model;
    int m_rowHeight;
};

template <class T>
class CKSObListView : public CObListBase
{
public:
    using DrawCallback = std::function<void(QPainter& painter, const QRect& cell, const T& object, int column)>;

    using CObListBase::CObListBase;

    // The array is not owned and must outlive the binding.
    void Bind(const CKSArray<T>* objects, std::span<const ListColumn> columns, DrawCallback draw = {})
    {
        m_objects = objects;
        m_draw = std::move(draw);
        SetColumns(columns);
        SyncItemCount();
    }

    int GetObjectCount() const override { return m_objects ? m_objects->GetSize() : 0; }
    const T* GetObject(int row) const { return m_objects ? m_objects->GetAt(row) : nullptr; }

protected:
    // The callback, or "(row,column)" without one.
    virtual void DrawSubItem(QPainter& painter, const QRect& cell, const T& object, int row, int column)
    {
        if (m_draw)
            m_draw(painter, cell, object, column);
        else
            DrawIndexPlaceholder(painter, cell, row, column);
    }
    const DrawCallback& GetDrawCallback() const { return m_draw; }

private:
    void DrawCell(QPainter& painter, const QRect& cell, int row, int column) final
    {
        if (const T* object = GetObject(row))
            DrawSubItem(painter, cell, *object, row, column);
    }

    const CKSArray<T>* m_objects = nullptr;
    DrawCallback m_draw;
};

template <class T>
class CKSObList : public CKSObListView<T>
{
public:
    using CKSObListView<T>::CKSObListView;

protected:
    // The callback, or a diagonal line without one.
    void DrawSubItem(QPainter& painter, const QRect& cell, const T& object, int row, int column) override
    {
        (void)row;
        if (this->GetDrawCallback())
            this->GetDrawCallback()(painter, cell, object, column);
        else
            CObListBase::DrawDiagonalPlaceholder(painter, cell);
    }
};
