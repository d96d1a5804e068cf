object DMBase: TDMBase
  object IBDataBase: TMyDataBase
    Params.Strings = (
      'user_name=SYSDBA'
      'lc_ctype=WIN1250')
    LoginPrompt = False
    SQLDialect = 3
    IdleTimer = 0
    TraceFlags = []
    Connected = True
  end
  object IBTransaction: TMyTransaction
    Active = True
    DefaultDatabase = IBDataBase
    Params.Strings = (
      'read_committed'
      'rec_version'
      'nowait')
    AutoStopAction = saNone
  end
  object IBDataSet: TMyDataSet
    Database = IBDataBase
    Transaction = IBTransaction
    BufferChunks = 1000
    CachedUpdates = False
    SelectSQL.Strings = (
      'Select b.*,f.NZS as FUNKCJA'
      'from BUDYNKI b, BUD_FUZ_DIC f'
      'where b.FUZ=f.ID'
      ''
      'order by b.IDOBR,b.IDB')
    object IBDataSetID: TIntegerField
      FieldName = 'ID'
      Origin = 'BUDYNKI.ID'
    end
    object IBDataSetIDB: TIBStringField
      FieldName = 'IDB'
      Origin = 'BUDYNKI.IDB'
    end
    object IBDataSetFUZ: TSmallintField
      FieldName = 'FUZ'
      Origin = 'BUDYNKI.FUZ'
    end
    object IBDataSetWRT: TFloatField
      FieldName = 'WRT'
      Origin = 'BUDYNKI.WRT'
    end
    object IBDataSetDWR: TDateField
      FieldName = 'DWR'
      Origin = 'BUDYNKI.DWR'
    end
    object IBDataSetRBB: TSmallintField
      FieldName = 'RBB'
      Origin = 'BUDYNKI.RBB'
    end
    object IBDataSetPEW: TFloatField
      FieldName = 'PEW'
      Origin = 'BUDYNKI.PEW'
    end
    object IBDataSetPEU: TFloatField
      FieldName = 'PEU'
      Origin = 'BUDYNKI.PEU'
    end
    object IBDataSetRZN: TIBStringField
      FieldName = 'RZN'
      Origin = 'BUDYNKI.RZN'
      Size = 10
    end
    object IBDataSetSCN: TSmallintField
      FieldName = 'SCN'
      Origin = 'BUDYNKI.SCN'
    end
    object IBDataSetDTW: TDateTimeField
      FieldName = 'DTW'
      Origin = 'BUDYNKI.DTW'
    end
    object IBDataSetDTU: TDateTimeField
      FieldName = 'DTU'
      Origin = 'BUDYNKI.DTU'
    end
    object IBDataSetOSOU: TIntegerField
      FieldName = 'OSOU'
      Origin = 'BUDYNKI.OSOU'
    end
    object IBDataSetOSOW: TIntegerField
      FieldName = 'OSOW'
      Origin = 'BUDYNKI.OSOW'
    end
    object IBDataSetDOWW: TIntegerField
      FieldName = 'DOWW'
      Origin = 'BUDYNKI.DOWW'
    end
    object IBDataSetDOWU: TIntegerField
      FieldName = 'DOWU'
      Origin = 'BUDYNKI.DOWU'
    end
    object IBDataSetZMA: TIntegerField
      FieldName = 'ZMA'
      Origin = 'BUDYNKI.ZMA'
    end
    object IBDataSetSTATUS: TSmallintField
      FieldName = 'STATUS'
      Origin = 'BUDYNKI.STATUS'
    end
    object IBDataSetRJDR: TIntegerField
      FieldName = 'RJDR'
      Origin = 'BUDYNKI.RJDR'
    end
    object IBDataSetTYPJEDN: TSmallintField
      FieldName = 'TYPJEDN'
      Origin = 'BUDYNKI.TYPJEDN'
    end
    object IBDataSetIDOBR: TIntegerField
      FieldName = 'IDOBR'
      Origin = 'BUDYNKI.IDOBR'
    end
    object IBDataSetUID: TIntegerField
      FieldName = 'UID'
      Origin = 'BUDYNKI.UID'
      Required = True
    end
    object IBDataSetLKON: TFloatField
      FieldName = 'LKON'
      Origin = 'BUDYNKI.LKON'
    end
    object IBDataSetLOKS: TIntegerField
      FieldName = 'LOKS'
      Origin = 'BUDYNKI.LOKS'
    end
    object IBDataSetPEUPP: TFloatField
      FieldName = 'PEUPP'
      Origin = 'BUDYNKI.PEUPP'
    end
    object IBDataSetOPIS: TMemoField
      FieldName = 'OPIS'
      Origin = 'BUDYNKI.OPIS'
      BlobType = ftMemo
      Size = 8
    end
    object IBDataSetLKONP: TFloatField
      FieldName = 'LKONP'
      Origin = 'BUDYNKI.LKONP'
    end
    object IBDataSetLOK: TIntegerField
      FieldName = 'LOK'
      Origin = 'BUDYNKI.LOK'
    end
    object IBDataSetCTRL: TIBStringField
      FieldName = 'CTRL'
      Origin = 'BUDYNKI.CTRL'
    end
    object IBDataSetSIDB: TIBStringField
      FieldName = 'SIDB'
      Origin = 'BUDYNKI.SIDB'
      Required = True
      Size = 60
    end
    object IBDataSetID_ROB: TIntegerField
      FieldName = 'ID_ROB'
      Origin = 'BUDYNKI.ID_ROB'
    end
    object IBDataSetFUNKCJA: TIBStringField
      FieldName = 'FUNKCJA'
      Origin = 'BUD_FUZ_DIC.NZS'
      Size = 17
    end
  end
  object Q: TMySQL
    Database = IBDataBase
    Transaction = IBTransaction
    ParamCheck = True
    SQL.Strings = (
      'Select count(*) '
      'from BUDYNKI b'
      'where b.ID=:ID and b.DTU<:DTU')
  end
  object ImageList: TImageList
    Width = 16
    Height = 16
    Images.Strings = (
      'floppy16.xpm'
      'printer16.xpm')
  end
  object QAdr: TMySQL
    Database = IBDataBase
    Transaction = IBTransaction
    ParamCheck = True
    SQL.Strings = (
      'Select a.TAR,a.NAZ as ADRES,m.NAZ as MIEJSCOWOSC,u.NAZ as ULICA, a.NRA,g.GMN'
      'from ADRESY_BUDYNKI ab, ADRESY a'
      'left join MIEJSCOWOSCI_DIC m on a.ID_MIEJ=m.ID'
      'left join ULICE_DIC u on a.ID_ULIC=u.iD'
      'left join GMINY_DIC g on a.ID_GMIN=g.ID'
      'where ab.IDBUD=:par and ab.IDADR=a.ID')
  end
  object QWl: TMySQL
    Database = IBDataBase
    Transaction = IBTransaction
    ParamCheck = True
    SQL.Strings = (
      'Select distinct p.NAZWA'
      'from PODMIOTY p,UDZIALY u, JEDN_REJ j, BUDYNKI b'
      'where p.ID_PDM=u.ID_PODM and u.RODZAJ=0 and u.STI in (0,1) and u.ID_JEDN=j.ID and j.STI in (0,1) and j.ID=b.RJDR and b.ID=:par'
      'PLAN JOIN (B INDEX (BUDYNKI_ID_IDX),'
      '           J INDEX (JEDN_ID_IJR_IDX),'
      '           U INDEX (UDZ_JEDN_PODM_RODZ_STI_IDX),'
      '           P INDEX (PDM_ID_IDX))')
  end
  object QL: TMySQL
    Database = IBDataBase
    Transaction = IBTransaction
    ParamCheck = True
    SQL.Strings = (
      'Select count(*) '
      'from LOKALE '
      'where RBUD=:par '
      ''
      'and STATUS in (0,1)')
  end
  object QLI: TMySQL
    Database = IBDataBase
    Transaction = IBTransaction
    ParamCheck = True
    SQL.Strings = (
      'Select count(*) '
      'from LOKALE '
      'where RBUD=:par '
      'and LIZ=:IZ'
      'and STATUS in (0,1)')
  end
  object QLI8: TMySQL
    Database = IBDataBase
    Transaction = IBTransaction
    ParamCheck = True
    SQL.Strings = (
      'Select count(*) '
      'from LOKALE '
      'where RBUD=:par '
      'and LIZ>7'
      'and STATUS in (0,1)')
  end
  object QB: TMySQL
    Database = IBDataBase
    Transaction = IBTransaction
    ParamCheck = True
    SQL.Strings = (
      'Select count(*)'
      'from BUDYNKI'
      'where ID=:par and DTU>:Dt')
  end
end
