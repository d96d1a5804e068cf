object DataF: TDataF
  Left = 422
  Top = 212
  BorderStyle = bsDialog
  Caption = 'Wykaz nowych budynków'
  ClientHeight = 145
  ClientWidth = 330
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  Position = poDesigned
  object PModal: TPanel
    Left = 0
    Top = 104
    Width = 330
    Height = 41
    Align = alBottom
    TabOrder = 0
    object BOK: TBitBtn
      Left = 57
      Top = 8
      Width = 75
      Height = 25
      Caption = 'OK'
      Default = True
      TabOrder = 0
      OnClick = BOKClick
      Glyph.Resource = 'check18.xpm'
    end
    object BAnuluj: TBitBtn
      Left = 197
      Top = 8
      Width = 75
      Height = 25
      Caption = 'Anuluj'
      TabOrder = 1
      Kind = bkCancel
    end
  end
  object PDetails: TPanel
    Left = 0
    Top = 0
    Width = 330
    Height = 104
    Align = alClient
    TabOrder = 1
    object Label2: TLabel
      Left = 40
      Top = 7
      Width = 210
      Height = 26
      Caption = 'Zestawienie budynków  i lokali utworzonych '#13#10'oraz usunietych w określonym kwartale:'
    end
    object Label1: TLabel
      Left = 43
      Top = 42
      Width = 23
      Height = 13
      Caption = 'Rok:'
    end
    object Label3: TLabel
      Left = 26
      Top = 68
      Width = 40
      Height = 13
      Caption = 'Kwartał:'
    end
    object ERok: TEdit
      Left = 72
      Top = 38
      Width = 77
      Height = 21
      TabOrder = 0
    end
    object CBKwartal: TComboBox
      Left = 80
      Top = 64
      Width = 69
      Height = 21
      Style = csDropDown
      TabOrder = 1
      Items.Strings = (
        'I'
        'II'
        'III'
        'IV')
      Text = 'I'
    end
  end
end
