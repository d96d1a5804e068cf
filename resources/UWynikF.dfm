object WynikF: TWynikF
  Left = 471
  Top = 191
  BorderStyle = bsSizeable
  Caption = 'Wyniki wyszukiwania'
  ClientHeight = 350
  ClientWidth = 790
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  Position = poDesigned
  object PModal: TPanel
    Left = 0
    Top = 309
    Width = 790
    Height = 41
    Align = alBottom
    TabOrder = 0
    object SpeedButton1: TSpeedButton
      Left = 32
      Top = 12
      Width = 23
      Height = 22
      Action = APrint
      Glyph.Resource = 'printer16.xpm'
    end
    object SpeedButton2: TSpeedButton
      Left = 68
      Top = 12
      Width = 23
      Height = 22
      Action = ASave
      Glyph.Resource = 'floppy16.xpm'
    end
    object BitBtn1: TBitBtn
      Left = 357
      Top = 8
      Width = 75
      Height = 25
      Caption = 'OK'
      TabOrder = 0
      Kind = bkOK
    end
  end
  object RichEdit: TRxRichEdit
    Left = 0
    Top = 0
    Width = 790
    Height = 309
    Align = alClient
    Font.Charset = EASTEUROPE_CHARSET
    Font.Color = clWindowText
    Font.Height = -11
    Font.Name = 'Courier New'
    Font.Style = []
    ParentFont = False
    PlainText = True
    ReadOnly = False
    ScrollBars = ssBoth
    HideScrollBars = True
    WordWrap = True
    WantReturns = True
    WantTabs = False
    MaxLength = 0
    TabOrder = 1
  end
  object ActionList: TActionList
    Images = DMBase.ImageList
    object ASave: TAction
      ImageIndex = 0
      OnExecute = ASaveExecute
    end
    object APrint: TAction
      ImageIndex = 1
      OnExecute = APrintExecute
    end
  end
  object SaveDialog: TSaveDialog
    DefaultExt = 'txt'
    Filter = 'Pliki tekstowe|*.txt|Wszystkie pliki|*.*'
    Options = [ofHideReadOnly, ofEnableSizing]
  end
end
